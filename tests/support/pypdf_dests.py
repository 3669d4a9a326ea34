#!/usr/bin/python3
"""The entries of a PDF file's /Dests name tree as pypdf reads them:
    tests/support/pypdf_dests.py file.pdf
prints "key|page" per entry in tree order (page from 1, 0 when the value
names no page of the file)."""
import sys, pypdf
r = pypdf.PdfReader(sys.argv[1])
pages = {p.indirect_reference.idnum: i + 1 for i, p in enumerate(r.pages)}
def target(v):
    v = v.get_object()
    if isinstance(v, dict): v = v.get('/D')
    try: return pages.get(v[0].idnum, 0)
    except Exception: return 0
def walk(node, depth):
    node = node.get_object()
    if depth > 30: return
    for kid in node.get('/Kids', []): walk(kid, depth + 1)
    names = node.get('/Names', [])
    for i in range(0, len(names) - 1, 2):
        print('%s|%d' % (names[i].get_object(), target(names[i + 1])))
root = r.trailer['/Root']
if '/Names' in root and '/Dests' in root['/Names']: walk(root['/Names']['/Dests'], 0)
