#!/usr/bin/python3
"""Writes the seeds of the file targets whose objects run beyond 100 KB,
which the repository does not store: into FOLDER/whole_input,
FOLDER/cross_reference and FOLDER/security_handler (there with an empty
password line first).

  make_large_seeds.py FOLDER

Needs nothing beyond the standard library and tests/fixtures/pdf_builder.py.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures"))
from pdf_builder import Builder  # noqa: E402

LARGE = 150 * 1024


def one_page(page_keys, content, extra=()):
    b = Builder()
    b.add(b"<< /Type /Catalog /Pages 2 0 R >>")
    b.add(b"<< /Type /Pages /Kids [ 3 0 R ] /Count 1 /MediaBox [0 0 200 200] >>")
    b.add(b"<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R " + page_keys + b">>")
    b.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    b.add(content)
    for body in extra:
        b.add(body)
    return b.serialize(1)


def seeds():
    text = b"BT /F1 12 Tf 20 100 Td (large) Tj ET\n"
    data = text * (LARGE // len(text))
    stream = b"<< /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"
    yield "large_stream.pdf", one_page(b"", stream)
    # The same data holding "endobj", with a /Length 10 bytes short.
    held = data[: LARGE // 2] + b"% endobj\n" + data[LARGE // 2:]
    yield "large_stream_wrong_length.pdf", one_page(
        b"", b"<< /Length %d >>\nstream\n" % (len(held) - 10) + held + b"\nendstream")
    # A page dictionary beyond 150 KB: 500 annotations and a long string.
    annots = b" ".join(b"%d 0 R" % n for n in range(6, 6 + 500))
    padding = b"/PieceInfo << /Padding (" + b"x" * LARGE + b") >> "
    yield "large_page.pdf", one_page(b"/Annots [ " + annots + b" ] " + padding,
                                     b"<< /Length %d >>\nstream\n" % len(text) + text + b"\nendstream",
                                     [b"<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] >>"] * 500)


def main(argv):
    if len(argv) != 1:
        sys.exit("usage: make_large_seeds.py FOLDER")
    for target in ("whole_input", "cross_reference", "security_handler"):
        os.makedirs(os.path.join(argv[0], target), exist_ok=True)
    for name, data in seeds():
        for target, prefix in (("whole_input", b""), ("cross_reference", b""), ("security_handler", b"\n")):
            with open(os.path.join(argv[0], target, name), "wb") as f:
                f.write(prefix + data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
