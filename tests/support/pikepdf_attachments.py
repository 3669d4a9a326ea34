#!/usr/bin/python3
"""The embedded files of a PDF file as pikepdf reads them, "key=bytes" a
line in key order (the bytes as Latin-1 text):
    tests/support/pikepdf_attachments.py file.pdf [password]"""
import sys, pikepdf

pdf = pikepdf.open(sys.argv[1], password=sys.argv[2] if len(sys.argv) > 2 else "")
for k in sorted(pdf.attachments):
    print(k + "=" + pdf.attachments[k].get_file().read_bytes().decode("latin-1"))
