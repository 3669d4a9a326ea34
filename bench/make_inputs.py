#!/usr/bin/python3
"""Builds the benchmark's input set, reproducibly, under a work folder.

    make_inputs.py WORKDIR

WORKDIR/pages/EP1234567pg001.pdf .. pg500.pdf
    one-page "scans": a seeded noisy grayscale page with text-like blocks,
    embedded as a JPEG (about 200 KB each), and the text line "Doc page N".
WORKDIR/big/big-1.pdf .. big-4.pdf
    one 2000-page text document ("Big page N of 2000" on each page, one font
    and one form XObject shared by all pages), big-2..4 hard links to big-1.
WORKDIR/inputs.stamp
    written last; when it holds this generator's parameters the set is
    complete and is reused as it is.

Every file is checked to end in a classic cross-reference table.
"""
import io
import os
import random
import re
import shutil
import sys
from multiprocessing import Pool

from PIL import Image, ImageDraw
from reportlab import rl_config
from reportlab.lib.pagesizes import A4
from reportlab.lib.utils import ImageReader
from reportlab.pdfgen import canvas

PAGE_FILES = 500
PAGE_PREFIX = "EP1234567pg"
BIG_PAGES = 2000
BIG_COPIES = 4
SCAN_SIZE = (1240, 1754)  # A4 at 150 dpi
NOISE_AMPLITUDE = 16
JPEG_QUALITY = 60
STAMP = (f"v2 pages={PAGE_FILES} prefix={PAGE_PREFIX} big={BIG_PAGES}x{BIG_COPIES} "
         f"scan={SCAN_SIZE} amp={NOISE_AMPLITUDE} q={JPEG_QUALITY}\n")


# Raw DCTDecode images, as scanners write them (no ASCII85 layer).
rl_config.useA85 = 0


def scan_jpeg(page_number):
    """A deterministic page that looks like a light-gray scan with text lines."""
    rng = random.Random(page_number)
    width, height = SCAN_SIZE
    noise = Image.frombytes("L", SCAN_SIZE, rng.randbytes(width * height))
    low = 255 - NOISE_AMPLITUDE
    image = noise.point([low + v * NOISE_AMPLITUDE // 255 for v in range(256)])
    draw = ImageDraw.Draw(image)
    for line in range(40):
        y = 150 + line * 38
        x = 120
        while x < 1100:
            word = rng.randint(20, 90)
            draw.rectangle([x, y, x + word, y + 14], fill=rng.randint(20, 80))
            x += word + rng.randint(10, 20)
    data = io.BytesIO()
    image.save(data, "JPEG", quality=JPEG_QUALITY)
    return data.getvalue()


def make_page_file(args):
    folder, page_number = args
    path = os.path.join(folder, f"{PAGE_PREFIX}{page_number:03d}.pdf")
    pdf = canvas.Canvas(path, pagesize=A4, invariant=1)
    pdf.setTitle(f"Doc page {page_number}")
    page_width, page_height = A4
    pdf.drawImage(ImageReader(io.BytesIO(scan_jpeg(page_number))), 0, 0,
                  width=page_width, height=page_height)
    pdf.setFont("Helvetica", 12)
    pdf.drawString(72, 36, f"Doc page {page_number}")
    pdf.showPage()
    pdf.save()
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
