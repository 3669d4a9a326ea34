#!/usr/bin/python3
"""How pikepdf opens a PDF file with a password: "refused", or "owner" or
"user" followed by the key bits, /P, /R, /V and the first file identifier in
hexadecimal:
    tests/support/pikepdf_opened.py file.pdf password"""
import sys, pikepdf

try:
    pdf = pikepdf.open(sys.argv[1], password=sys.argv[2])
except pikepdf.PasswordError:
    print("refused")
    sys.exit()
e = pdf.encryption
print("owner" if pdf.owner_password_matched else "user", e.bits, e.P, e.R, e.V,
      bytes(pdf.trailer.ID[0]).hex())
