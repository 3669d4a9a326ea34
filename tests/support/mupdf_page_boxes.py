#!/usr/bin/python3
"""MuPDF's size of each page of a PDF file and its boxes, as PyMuPDF gives them:
    tests/support/mupdf_page_boxes.py file.pdf
prints "rect mediabox cropbox bleedbox trimbox artbox" per page, then
MuPDF's warnings."""
import sys, fitz
for p in fitz.open(sys.argv[1]):
    print(p.rect, p.mediabox, p.cropbox, p.bleedbox, p.trimbox, p.artbox)
print(fitz.TOOLS.mupdf_warnings())
