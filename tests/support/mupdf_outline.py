#!/usr/bin/python3
"""MuPDF's outline of a PDF file and what MuPDF warned of on reading it:
    tests/support/mupdf_outline.py file.pdf
prints "level title page" per bookmark, then "warnings: ..."."""
import sys

import fitz

for level, title, page in fitz.open(sys.argv[1]).get_toc():
    print(level, title, page)
print('warnings:', fitz.TOOLS.mupdf_warnings())
