#!/usr/bin/python3
"""The top-level bookmarks of a PDF file and their URI actions, as pypdf reads them:
    tests/support/pypdf_outline_actions.py file.pdf
prints "title|URI" per bookmark ("-" for one without an action)."""
import sys, pypdf
o = pypdf.PdfReader(sys.argv[1]).trailer['/Root']['/Outlines']['/First'].get_object()
while o is not None:
    a = o.get('/A')
    print('%s|%s' % (o['/Title'], a.get_object()['/URI'] if a is not None else '-'))
    o = o['/Next'].get_object() if '/Next' in o else None
