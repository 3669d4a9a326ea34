#!/usr/bin/python3
"""A copy of a PDF file damaged by a line of Python, with pikepdf:
    tests/support/damaged_copy.py in.pdf out.pdf "PYTHON"
PYTHON runs with pdf (the copy) and links(n) (the links of page n, from 0);
the copy is saved without object streams."""
import sys, pikepdf
from pikepdf import Array, Dictionary, Name, String
pdf = pikepdf.open(sys.argv[1])
def links(n): return [a for a in pdf.pages[n].Annots if a.get('/Subtype') == Name.Link]
exec(sys.argv[3])
pdf.save(sys.argv[2], object_stream_mode=pikepdf.ObjectStreamMode.disable)
