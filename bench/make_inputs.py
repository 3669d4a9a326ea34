#!/usr/bin/python3
"""Builds the benchmark's input set, reproducibly, under a work folder.

    make_inputs.py WORKDIR

WORKDIR/pages/EP1234567pg001.pdf .. pg500.pdf
    one-page "scans": a seeded bilevel 300 dpi page (speckle noise and
    text-like blocks) embedded as a Flate image (about 170 KB a file), and
    the text line "Doc page N"; written directly, like a scanner front end.
WORKDIR/big/big-1.pdf .. big-4.pdf
    one 2000-page text document ("Big page N of 2000" on each page, one font
    and one form XObject shared by all pages), big-2..4 hard links to big-1.
WORKDIR/inputs.stamp
    written last; when it holds this generator's parameters the set is
    complete and is reused as it is.

Every file is checked to end in a classic cross-reference table.
"""
import os
import random
import re
import shutil
import sys
import zlib
from multiprocessing import Pool

from PIL import Image, ImageDraw
from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

PAGE_FILES = 500
PAGE_PREFIX = "EP1234567pg"
BIG_PAGES = 2000
BIG_COPIES = 4
SCAN_SIZE = (2480, 3508)  # A4 at 300 dpi
SPECKLE_BITS = 6
STAMP = (f"v3 pages={PAGE_FILES} prefix={PAGE_PREFIX} big={BIG_PAGES}x{BIG_COPIES} "
         f"scan={SCAN_SIZE} speckle={SPECKLE_BITS}\n")


def scan_raster(page_number):
    """A deterministic bilevel 300 dpi page: speckle noise and text-like blocks.

    Returns the packed rows (1 bit a pixel, 1 = white), as PDF's DeviceGray
    wants them for BitsPerComponent 1.
    """
    rng = random.Random(page_number)
    width, height = SCAN_SIZE
    size = width * height // 8
    # AND of SPECKLE_BITS random bit planes: one pixel in 2**SPECKLE_BITS is black.
    black = int.from_bytes(rng.randbytes(size), "big")
    for _ in range(SPECKLE_BITS - 1):
        black &= int.from_bytes(rng.randbytes(size), "big")
    white = black ^ ((1 << (size * 8)) - 1)
    image = Image.frombytes("1", SCAN_SIZE, white.to_bytes(size, "big"))
    draw = ImageDraw.Draw(image)
    for line in range(60):
        y = 300 + line * 50
        x = 240
        while x < 2200:
            word = rng.randint(40, 180)
            draw.rectangle([x, y, x + word, y + 24], fill=0)
            x += word + rng.randint(20, 40)
    return image.tobytes()


def pdf_object(number, body, stream=None):
    head = f"{number} 0 obj\n".encode() + body
    if stream is None:
        return head + b"\nendobj\n"
    return head + b"\nstream\n" + stream + b"\nendstream\nendobj\n"


def make_page_file(args):
    """One page as a scanner front end writes it: a Flate bilevel image and a
    line of text, with a classic cross-reference table."""
    folder, page_number = args
    path = os.path.join(folder, f"{PAGE_PREFIX}{page_number:03d}.pdf")
    width, height = SCAN_SIZE
    image = zlib.compress(scan_raster(page_number), 6)
    contents = (f"q 595 0 0 842 0 0 cm /Im1 Do Q\n"
                f"BT /F1 12 Tf 72 36 Td (Doc page {page_number}) Tj ET\n").encode()
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
        b"/Resources << /XObject << /Im1 5 0 R >> /Font << /F1 6 0 R >> >> >>",
        (f"<< /Length {len(contents)} >>".encode(), contents),
        (f"<< /Type /XObject /Subtype /Image /Width {width} /Height {height} "
         f"/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /FlateDecode "
         f"/Length {len(image)} >>".encode(), image),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        f"<< /Title (Doc page {page_number}) /Producer (bench scanner) >>".encode(),
    ]
    data = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, item in enumerate(objects, start=1):
        offsets.append(len(data))
        data += pdf_object(number, *item) if isinstance(item, tuple) else pdf_object(number, item)
    xref = len(data)
    data += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode()
    for offset in offsets:
        data += f"{offset:010d} 00000 n \n".encode()
    data += (f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R /Info 7 0 R >>\n"
             f"startxref\n{xref}\n%%EOF\n").encode()
    with open(path, "wb") as handle:
        handle.write(data)
    return path


def make_big_document(path):
    pdf = canvas.Canvas(path, pagesize=A4, invariant=1)
    pdf.setTitle("Big document")
    pdf.beginForm("letterhead")
    pdf.setFont("Helvetica-Bold", 14)
    pdf.drawString(72, 800, "Folvane benchmark - shared letterhead")
    pdf.line(72, 795, 523, 795)
    pdf.endForm()
    for page_number in range(1, BIG_PAGES + 1):
        pdf.doForm("letterhead")
        pdf.setFont("Helvetica", 12)
        pdf.drawString(72, 760, f"Big page {page_number} of {BIG_PAGES}")
        for line in range(10):
            pdf.drawString(72, 730 - line * 16,
                           f"Line {line + 1} of page {page_number}: some ordinary text.")
        pdf.showPage()
    pdf.save()


def check_classic_xref(path):
    """Fails unless the file's last startxref points at an 'xref' table."""
    with open(path, "rb") as handle:
        data = handle.read()
    found = list(re.finditer(rb"startxref\s+(\d+)", data[-1024:]))
    if not found:
        sys.exit(f"{path}: no startxref")
    offset = int(found[-1].group(1))
    if data[offset:offset + 4] != b"xref" or b"/XRefStm" in data or b"/ObjStm" in data:
        sys.exit(f"{path}: not a classic cross-reference table")


def build(workdir):
    staging = os.path.join(workdir, "staging")
    shutil.rmtree(staging, ignore_errors=True)
    pages = os.path.join(staging, "pages")
    big = os.path.join(staging, "big")
    os.makedirs(pages)
    os.makedirs(big)
    first_big = os.path.join(big, "big-1.pdf")
    with Pool(os.cpu_count() or 2) as pool:
        big_job = pool.apply_async(make_big_document, (first_big,))
        paths = pool.map(make_page_file,
                         [(pages, n) for n in range(1, PAGE_FILES + 1)], chunksize=8)
        big_job.get()
    for copy in range(2, BIG_COPIES + 1):
        os.link(first_big, os.path.join(big, f"big-{copy}.pdf"))
    for path in paths + [first_big]:
        check_classic_xref(path)
    for name in ("pages", "big"):
        shutil.rmtree(os.path.join(workdir, name), ignore_errors=True)
        os.rename(os.path.join(staging, name), os.path.join(workdir, name))
    os.rmdir(staging)
    with open(os.path.join(workdir, "inputs.stamp"), "w") as stamp:
        stamp.write(STAMP)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_inputs.py WORKDIR")
    workdir = sys.argv[1]
    os.makedirs(workdir, exist_ok=True)
    stamp_path = os.path.join(workdir, "inputs.stamp")
    if os.path.exists(stamp_path):
        with open(stamp_path) as stamp:
            if stamp.read() == STAMP:
                print(f"inputs: reusing {workdir}")
                return
        os.remove(stamp_path)
    print(f"inputs: building {PAGE_FILES} scanned pages and a {BIG_PAGES}-page document in {workdir}")
    build(workdir)


if __name__ == "__main__":
    main()
