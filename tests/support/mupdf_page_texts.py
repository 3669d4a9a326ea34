#!/usr/bin/python3
"""What MuPDF reads on each page of a PDF file: a first line with the number
of annotations of each page, then each page's text, repr() of it a line:
    tests/support/mupdf_page_texts.py file.pdf"""
import sys, fitz

document = fitz.open(sys.argv[1])
pages = list(document)
print(" ".join(str(len(list(p.annots()))) for p in pages))
for p in pages:
    print(repr(p.get_text()))
