#!/usr/bin/python3
"""The document information of a PDF file as pikepdf reads it, one
"key=value" line per entry in key order, /Producer left out: strings as
their text, other values as pikepdf shows them, references resolved. An
author, when given, stands for the /Author entry:
    tests/support/pikepdf_information.py file.pdf [author]"""
import sys, pikepdf

docinfo = pikepdf.open(sys.argv[1]).docinfo
info = {k: docinfo[k] for k in docinfo.keys()}
info.pop("/Producer", None)
if len(sys.argv) > 2:
    info["/Author"] = pikepdf.String(sys.argv[2])
for k in sorted(info):
    v = info[k]
    print(k + "=" + (repr(str(v)) if isinstance(v, pikepdf.String) else repr(v)))
