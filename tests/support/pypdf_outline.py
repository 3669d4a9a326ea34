#!/usr/bin/python3
"""A PDF file's outline as pypdf reads it:
    tests/support/pypdf_outline.py file.pdf
prints "depth|title|page" per bookmark (page from 1, 0 for none)."""
import sys, pypdf
r = pypdf.PdfReader(sys.argv[1])
def walk(items, depth):
    for it in items:
        if isinstance(it, list):
            walk(it, depth + 1)
            continue
        try:
            page = r.get_destination_page_number(it) + 1
        except Exception:
            page = 0
        print('%d|%s|%d' % (depth, it.title, page))
walk(r.outline, 0)
