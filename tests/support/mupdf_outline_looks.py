#!/usr/bin/python3
"""Each bookmark's colour and style as MuPDF reads them:
    tests/support/mupdf_outline_looks.py file.pdf
prints "title colour bold italic" per bookmark."""
import sys

import fitz

for level, title, page, more in fitz.open(sys.argv[1]).get_toc(simple=False):
    print(title, more.get('color'), more.get('bold'), more.get('italic'))
