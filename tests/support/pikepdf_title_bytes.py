#!/usr/bin/python3
"""The bytes of a PDF file's /Title as pikepdf reads them, in hexadecimal:
    tests/support/pikepdf_title_bytes.py file.pdf"""
import sys, pikepdf

print(bytes(pikepdf.open(sys.argv[1]).docinfo["/Title"]).hex())
