#!/usr/bin/python3
"""What MuPDF's authenticate says of a password for a PDF file:
    tests/support/mupdf_authenticate.py file.pdf PASSWORD
prints 0 (refused), 2 (the user password) or 4 (the owner password)."""
import sys, fitz
d = fitz.open(sys.argv[1])
print(d.authenticate(sys.argv[2]))
