#!/usr/bin/python3
"""MuPDF's page count of a PDF file:
    tests/support/mupdf_page_count.py file.pdf"""
import sys, fitz
print(fitz.open(sys.argv[1]).page_count)
