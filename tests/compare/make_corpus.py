#!/usr/bin/python3
"""Writes the input files of the build comparison into one folder.

  make_corpus.py OUT_FOLDER

The files come from the fixture generators of tests/fixtures (reportlab and
hand-built files), from qpdf, pdfunite and img2pdf where they are installed,
from the bundled sample and the fuzz seeds, and from damaging some of them:
truncations, byte flips drawn from a fixed seed, and hand-built files with
broken tables, trees and objects. The same run writes the same files.

A manifest.json lists every file: {"name": ..., "group": ..., "password": ...}.
Groups: "good" (whole, readable files), "protected" (standard security
handler; password the user password), "damaged" (anything broken or hostile).
"""

import json
import os
import random
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
FIXTURES = os.path.join(REPO, "tests", "fixtures")
PYTHON = "/usr/bin/python3"

sys.path.insert(0, FIXTURES)
from pdf_builder import Builder  # noqa: E402


class Corpus:
    def __init__(self, folder):
        self.folder = folder
        self.entries = []

    def path(self, name):
        return os.path.join(self.folder, name)

    def add(self, name, group, password=""):
        if os.path.exists(self.path(name)):
            self.entries.append({"name": name, "group": group, "password": password})

    def write(self, name, data, group):
        with open(self.path(name), "wb") as f:
            f.write(data)
        self.add(name, group)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()


def have(tool):
    return shutil.which(tool) is not None


def run(args):
    return subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode


# ---- files made by the fixture generators ---------------------------------

MAKE_PDF = [
    ("plain1.pdf", ["--pages", "1"]),
    ("plain3.pdf", ["--pages", "3", "--text-prefix", "Three"]),
    ("info.pdf", ["--pages", "2", "--title", "A (title) \\ here", "--author", "Ann", "--subject", "Subj",
                  "--keywords", "k1, k2", "--creator", "maker"]),
    ("fields.pdf", ["--pages", "2", "--form-fields", "5", "--title", "Fields"]),
    ("inline-form.pdf", ["--pages", "2", "--form-fields", "2", "--inline-acroform"]),
    ("image.pdf", ["--pages", "1", "--image-kb", "60"]),
    ("links.pdf", ["--pages", "4", "--link", "1:4", "--link", "2:3", "--link", "4:1"]),
    ("outlines.pdf", ["--pages", "4", "--outlines", "--text-prefix", "Marked"]),
    ("nested-outlines.pdf", ["--pages", "5", "--nested-outlines"]),
    ("named-dests.pdf", ["--pages", "3", "--named-dests", "--link", "1:3"]),
    ("compressed.pdf", ["--pages", "3", "--compress"]),
    ("fanout.pdf", ["--pages", "9", "--tree-fanout", "2"]),
    ("inherit.pdf", ["--pages", "3", "--inherit-attributes", "--tree-fanout", "2"]),
    ("updated.pdf", ["--pages", "2", "--title", "Old", "--update-title", "New (title)"]),
    ("size.pdf", ["--pages", "2", "--page-size", "300", "400"]),
    ("big-fields.pdf", ["--pages", "3", "--form-fields", "230"]),
    ("many-pages.pdf", ["--pages", "150", "--compress", "--outlines", "--link", "1:150"]),
]

MAKE_PDF_PROTECTED = [
    ("rc4-40-r2.pdf", ["--pages", "2", "--rc4", "40", "--rc4-revision", "2", "--title", "Secret"], ""),
    ("rc4-40-user.pdf", ["--pages", "2", "--rc4", "40", "--user-password", "u40"], "u40"),
    ("rc4-56.pdf", ["--pages", "2", "--rc4", "56", "--owner-password", "o56"], ""),
    ("rc4-128-user.pdf", ["--pages", "3", "--rc4", "128", "--user-password", "user", "--owner-password", "own",
                          "--title", "Locked"], "user"),
    ("rc4-restricted.pdf", ["--pages", "2", "--rc4", "128", "--permissions", "-64"], ""),
    ("rc4-fields.pdf", ["--pages", "2", "--rc4", "88", "--form-fields", "3", "--outlines", "--named-dests"], ""),
]

OUTLINE_PDF = [
    ("outline-targets.pdf", ["--pages", "4", "--outline", json.dumps([
        {"title": "Dest", "page": 1},
        {"title": "DestRef", "page": 2, "target": "dest-ref"},
        {"title": "Named", "page": 3, "target": "named"},
        {"title": "ActionRef", "page": 4, "target": "action-ref"},
        {"title": "ActionDirect", "page": 1, "target": "action-direct"},
        {"title": "Hex title", "page": 2, "hex": True, "open": True,
         "children": [{"title": "Child", "page": 3}, {"title": "None", "target": "none"}]},
    ])]),
    ("outline-cycle.pdf", ["--pages", "2", "--outline-cycle", "--outline",
                           json.dumps([{"title": "A", "page": 1}, {"title": "B", "page": 2}])]),
    ("outline-dangling.pdf", ["--pages", "2", "--dangling-next", "--outline",
                              json.dumps([{"title": "A", "page": 1}, {"title": "B", "page": 2}])]),
    ("names.pdf", ["--pages", "3", "--leaf-size", "2", "--names", json.dumps({
        "Dests": [["zeta", 1], ["alpha", 2], {"key": "hexkey", "page": 3, "hex": True},
                  {"key": "refkey", "page": 1, "key-ref": True}, {"key": "direct", "page": 2, "direct": True}],
        "URLS": [["u1", 1]],
        "JavaScript": [["js", 2]],
    })]),
    ("names-v13.pdf", ["--pages", "2", "--version", "1.3", "--names", json.dumps({"Dests": [["alpha", 1], ["beta", 2]]})]),
]

RAW_KINDS = [
    ("raw-large-page.pdf", ["--kind", "large-page", "--pages", "2", "--annots", "50", "--padding", "6000"]),
    ("raw-stream-literal.pdf", ["--kind", "stream-literal", "--pages", "2"]),
    ("raw-no-resources.pdf", ["--kind", "no-resources", "--pages", "2"]),
    ("raw-indirect-box.pdf", ["--kind", "indirect-box", "--pages", "2"]),
    ("raw-long-box.pdf", ["--kind", "long-box", "--pages", "1"]),
    ("raw-chain.pdf", ["--kind", "chain", "--pages", "1", "--chain", "300"]),
    ("raw-chain-deep.pdf", ["--kind", "chain", "--pages", "1", "--chain", "5000"]),
    ("raw-large-page-400.pdf", ["--kind", "large-page", "--pages", "2", "--annots", "400", "--padding", "3000"]),
]


def make_fixtures(corpus):
    reportlab = run([PYTHON, "-c", "import reportlab, PIL"]) == 0
    if reportlab:
        for name, options in MAKE_PDF:
            run([PYTHON, os.path.join(FIXTURES, "make_pdf.py"), corpus.path(name)] + options)
            corpus.add(name, "good")
        for name, options, password in MAKE_PDF_PROTECTED:
            run([PYTHON, os.path.join(FIXTURES, "make_pdf.py"), corpus.path(name)] + options)
            corpus.add(name, "protected", password)
    for name, options in OUTLINE_PDF:
        run([PYTHON, os.path.join(FIXTURES, "make_outline_pdf.py"), corpus.path(name)] + options)
        corpus.add(name, "good")
    for name, options in RAW_KINDS:
        run([PYTHON, os.path.join(FIXTURES, "make_raw_pdf.py"), corpus.path(name)] + options)
        corpus.add(name, "good")


def make_with_tools(corpus):
    plain, fields = corpus.path("plain3.pdf"), corpus.path("fields.pdf")
    if have("qpdf") and os.path.exists(plain):
        qpdf = ["qpdf", "--object-streams=disable"]
        for name, options, password in [
            ("qpdf-40.pdf", ["--allow-weak-crypto", "--encrypt", "", "own", "40", "--"], ""),
            ("qpdf-40-print.pdf", ["--allow-weak-crypto", "--encrypt", "", "own", "40", "--print=n", "--"], ""),
            ("qpdf-128-user.pdf", ["--allow-weak-crypto", "--encrypt", "secret", "own", "128", "--use-aes=n", "--"],
             "secret"),
            ("qpdf-128-extract.pdf", ["--allow-weak-crypto", "--encrypt", "", "own", "128", "--use-aes=n",
                                      "--extract=n", "--modify=none", "--"], ""),
            ("qpdf-aes.pdf", ["--encrypt", "", "own", "128", "--use-aes=y", "--"], ""),
            ("qpdf-aes256.pdf", ["--encrypt", "", "own", "256", "--"], ""),
        ]:
            run(qpdf + options + [plain, corpus.path(name)])
            corpus.add(name, "protected", password)
        if os.path.exists(fields):
            run(qpdf + ["--allow-weak-crypto", "--encrypt", "", "own", "128", "--use-aes=n", "--",
                        fields, corpus.path("qpdf-fields-128.pdf")])
            corpus.add("qpdf-fields-128.pdf", "protected")
        joined = [corpus.path(n) for n in ("plain1.pdf", "outlines.pdf", "fields.pdf") if os.path.exists(corpus.path(n))]
        run(qpdf + ["--empty", "--pages"] + joined + ["--", corpus.path("qpdf-joined.pdf")])
        corpus.add("qpdf-joined.pdf", "good")
        run(qpdf + ["--linearize", plain, corpus.path("qpdf-linear.pdf")])
        corpus.add("qpdf-linear.pdf", "good")
        run(qpdf + ["--qdf", plain, corpus.path("qpdf-qdf.pdf")])
        corpus.add("qpdf-qdf.pdf", "good")
        run(["qpdf", "--object-streams=generate", plain, corpus.path("qpdf-objstm.pdf")])
        corpus.add("qpdf-objstm.pdf", "damaged")
    if have("pdfunite") and os.path.exists(plain):
        run(["pdfunite", plain, corpus.path("info.pdf"), corpus.path("pdfunite.pdf")])
        corpus.add("pdfunite.pdf", "good")
    if have("img2pdf") and run([PYTHON, "-c", "import PIL"]) == 0:
        image = corpus.path("picture.png")
        run([PYTHON, "-c", "import PIL.Image as I; I.new('RGB', (40, 30), (200, 10, 10)).save('%s')" % image])
        run(["img2pdf", image, "-o", corpus.path("img2pdf.pdf")])
        os.remove(image) if os.path.exists(image) else None
        corpus.add("img2pdf.pdf", "good")


def copy_bundled(corpus):
    for folder, group in ((os.path.join(REPO, "samples", "patent"), "good"),
                          (os.path.join(REPO, "tests", "fuzz", "seeds"), "good")):
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            target = ("seed-" if "seeds" in folder else "") + name
            shutil.copyfile(os.path.join(folder, name), corpus.path(target))
            corpus.add(target, group)
    # The fuzz seeds may be protected: found by their trailer.
    for entry in corpus.entries:
        if entry["name"].startswith("seed-") and b"/Encrypt" in corpus.read(entry["name"]):
            entry["group"] = "protected"


# ---- hand-built hostile files ---------------------------------------------

def serialize(objects, root=1, trailer_extra=b"", header=b"%PDF-1.4\n", info=0):
    b = Builder()
    for n in sorted(objects):
        while len(b.objects) + 1 < n:
            b.add(b"null")
        b.add(objects[n])
    data = b.serialize(root)
    if info or trailer_extra:
        extra = (b" /Info %d 0 R" % info if info else b"") + (b" " + trailer_extra if trailer_extra else b"")
        data = data.replace(b" >>\nstartxref", extra + b" >>\nstartxref", 1)
    return header + data[data.index(b"\n") + 1:] if header != b"%PDF-1.4\n" else data


CATALOG = b"<< /Type /Catalog /Pages 2 0 R >>"
PAGES1 = b"<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>"
PAGE = (b"<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] /Resources << /Font << /F1 4 0 R >> >> "
        b"/Contents 5 0 R >>")
FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
CONTENT_DATA = b"BT /F1 12 Tf 20 100 Td (hostile) Tj ET"
CONTENT = b"<< /Length %d >>\nstream\n" % len(CONTENT_DATA) + CONTENT_DATA + b"\nendstream"


def base_objects():
    return {1: CATALOG, 2: PAGES1, 3: PAGE, 4: FONT, 5: CONTENT}


def plus(extra):
    objects = base_objects()
    objects.update(extra)
    return objects


def with_objects(**changes):
    objects = base_objects()
    for key, value in changes.items():
        objects[int(key[1:])] = value
    return objects


HOSTILE = {
    "kid-cycle": with_objects(o2=b"<< /Type /Pages /Kids [ 3 0 R 2 0 R 6 0 R ] /Count 2 >>",
                              o6=b"<< /Type /Pages /Parent 2 0 R /Kids [ 2 0 R 6 0 R 3 0 R ] /Count 1 >>"),
    "kid-missing": with_objects(o2=b"<< /Type /Pages /Kids [ 3 0 R 40 0 R 3 0 R ] /Count 3 >>"),
    "kid-zero": with_objects(o2=b"<< /Type /Pages /Kids [ 3 0 R 0 0 R 3 0 R ] /Count 3 >>"),
    "kids-array-object": with_objects(o2=b"<< /Type /Pages /Kids 6 0 R /Count 2 >>", o6=b"[ 3 0 R 3 0 R ]"),
    "count-huge": with_objects(o2=b"<< /Type /Pages /Kids [ 3 0 R ] /Count 2147483647 >>"),
    "count-negative": with_objects(o2=b"<< /Type /Pages /Kids [ 3 0 R ] /Count -3 >>"),
    "no-count": with_objects(o2=b"<< /Type /Pages /Kids [ 3 0 R ] >>"),
    "no-pages-key": with_objects(o1=b"<< /Type /Catalog >>"),
    "pages-huge": with_objects(o1=b"<< /Type /Catalog /Pages 2147483647 0 R >>"),
    "page-not-page": with_objects(o3=b"<< /Type /Font /Parent 2 0 R >>"),
    "page-type-pages": with_objects(o3=b"<< /Type /Pages /Parent 2 0 R /Count 0 /Kids [] >>"),
    "page-no-type": with_objects(o3=b"<< /Parent 2 0 R /MediaBox [0 0 10 10] >>"),
    "page-string-keys": with_objects(o3=b"<< /Note (a /Type /Pages here) /Type /Page /Parent 2 0 R /Rotate 90 "
                                        b"/Contents 5 0 R /CropBox [1 1 100 100] /Annots [ 6 0 R ] >>",
                                     o6=b"<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /P 3 0 R >>"),
    "page-unreadable-dict": with_objects(o3=b"<< /Type /Page /Parent 2 0 R /Rotate 90 /Contents 5 0 R "
                                            b"/Bad (unclosed /Annots [ 4 0 R ] >>"),
    "page-self-parent": with_objects(o3=b"<< /Type /Page /Parent 3 0 R /Contents 5 0 R >>"),
    "parent-missing": with_objects(o3=b"<< /Type /Page /Parent 60 0 R /Contents 5 0 R >>"),
    "parent-loop": with_objects(o2=b"<< /Type /Pages /Kids [ 3 0 R ] /Count 1 /Parent 6 0 R >>",
                                o3=b"<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
                                o6=b"<< /Type /Pages /Parent 2 0 R >>"),
    "inherited-indirect": with_objects(o2=b"<< /Type /Pages /Kids [ 3 0 R ] /Count 1 /Resources 6 0 R "
                                          b"/MediaBox 7 0 R >>",
                                       o3=b"<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
                                       o6=b"<< /Font << /F1 4 0 R >> >>", o7=b"[ 0 0 300 300 ]"),
    "mediabox-broken": with_objects(o3=b"<< /Type /Page /Parent 2 0 R /MediaBox 7 0 R /Contents 5 0 R >>",
                                    o7=b"<< /NotAnArray 1 >>"),
    "mediabox-unclosed": with_objects(o3=b"<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 9 9 /Contents 5 0 R >>"),
    "ref-to-missing": with_objects(o3=b"<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << /Font "
                                      b"<< /F1 99 0 R /F2 4 0 R >> /X 12 0 R >> >>"),
    "ref-huge": with_objects(o3=b"<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << /A 99999999999 0 R "
                                b"/B -4 0 R /C 4 99 R >> >>"),
    "ref-like-text": with_objects(o3=b"<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << /T (1 0 R) "
                                     b"/U /x0 R /V 4 0 R >> >>"),
    "stream-endobj-inside": with_objects(o5=b"<< /Length 30 >>\nstream\nq endobj Q endobj 1 0 R xxxx\nendstream"),
    "stream-length-short": with_objects(o5=b"<< /Length 5 >>\nstream\n" + CONTENT_DATA + b"\nendstream"),
    "stream-length-long": with_objects(o5=b"<< /Length 5000 >>\nstream\n" + CONTENT_DATA + b"\nendstream"),
    "stream-length-missing": with_objects(o5=b"<< /Filter /None >>\nstream\n" + CONTENT_DATA + b"\nendstream"),
    "stream-length-indirect": with_objects(o5=b"<< /Length 6 0 R >>\nstream\n" + CONTENT_DATA + b"\nendstream",
                                           o6=b"%d" % len(CONTENT_DATA)),
    "stream-length-indirect-missing": with_objects(o5=b"<< /Length 60 0 R >>\nstream\n" + CONTENT_DATA +
                                                   b"\nendstream"),
    "stream-keyword-in-string": with_objects(o5=b"<< /Note (stream) /Length %d >>\nstream\n" % len(CONTENT_DATA) +
                                             CONTENT_DATA + b"\nendstream"),
    "info-odd": plus({6: b"<< /Title 7 0 R /Author (Ann \\(x\\)) /Subject <48656C6C6F> "
                                           b"/Keywords /Name /Creator (unclosed"}),
    "names-odd": with_objects(o1=b"<< /Type /Catalog /Pages 2 0 R /Names 6 0 R >>",
                              o6=b"<< /Dests 7 0 R /AP 8 0 R /URLS 9 0 R >>",
                              o7=b"<< /Kids [ 10 0 R 7 0 R 11 0 R ] >>",
                              o8=b"<< /Names [ (a) 3 0 R (b) ] >>",
                              o9=b"<< /Names [ <41> << /X 1 >> (c) [ 3 0 R /Fit ] ] >>",
                              o10=b"<< /Names [ (z) 12 0 R (y) 12 0 R ] /Limits [ (y) (z) ] >>",
                              o11=b"<< /Names [ 13 0 R 12 0 R (m) 99 0 R ] >>",
                              o12=b"<< /D [ 3 0 R /Fit ] >>", o13=b"(indirect key)"),
    "names-unreadable": with_objects(o1=b"<< /Type /Catalog /Pages 2 0 R /Names 60 0 R >>"),
    "acroform-odd": with_objects(o1=b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [ 6 0 R 99 0 R 7 0 R ] "
                                    b"/DA <2F48656C76> /DR 8 0 R >> >>",
                                 o6=b"<< /FT /Tx /T (one) /Kids [ 7 0 R ] >>", o7=b"<< /T (two) /Parent 6 0 R >>",
                                 o8=b"<< /Font << /Helv 4 0 R >> >>"),
    "acroform-null": with_objects(o1=b"<< /Type /Catalog /AcroForm null /Pages 2 0 R >>"),
    "acroform-ref-missing": with_objects(o1=b"<< /Type /Catalog /Pages 2 0 R /AcroForm 60 0 R >>"),
    "outline-odd": with_objects(o1=b"<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R >>",
                                o6=b"<< /Type /Outlines /First 7 0 R /Last 9 0 R /Count 3 >>",
                                o7=b"<< /Title <48657820> /Parent 6 0 R /Next 8 0 R /First 7 0 R /Dest 10 0 R >>",
                                o8=b"<< /Title (Eight) /Parent 6 0 R /Prev 7 0 R /Next 9 0 R /A << /S /URI >> >>",
                                o9=b"<< /Title (Nine) /Parent 6 0 R /Prev 8 0 R /Next 7 0 R /A 11 0 R /Count -2 >>",
                                o10=b"[ 3 0 R /XYZ 0 0 0 ]", o11=b"<< /S /GoTo /D [ 3 0 R /Fit ] >>"),
    "outline-to-missing": with_objects(o1=b"<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R >>",
                                       o6=b"<< /Type /Outlines /First 60 0 R /Last 60 0 R >>"),
    "encrypt-missing": base_objects(),
    "encrypt-unsupported": plus({6: b"<< /Filter /Other /V 4 /R 4 /Length 128 /P -4 "
                                                      b"/O (x) /U (y) >>"}),
    "encrypt-broken": plus({6: b"<< /Filter /Standard /V 2 /R 3 /Length 128 /P -1852 /O <00> >>"}),
    "version-odd": base_objects(),
}

TRAILERS = {
    "encrypt-missing": b"/Encrypt 40 0 R",
    "encrypt-unsupported": b"/Encrypt 6 0 R /ID [<00112233445566778899aabbccddeeff><00>]",
    "encrypt-broken": b"/Encrypt 6 0 R",
    "info-odd": b"/ID [<0011><0011>]",
}


def make_hostile(corpus):
    for name, objects in HOSTILE.items():
        info = 6 if name == "info-odd" else 0
        header = b"%PDF-1.9x\n" if name == "version-odd" else b"%PDF-1.4\n"
        data = serialize(objects, trailer_extra=TRAILERS.get(name, b""), header=header, info=info)
        corpus.write("hostile-%s.pdf" % name, data, "damaged")
    # Table and trailer damage on one small whole file.
    whole = serialize(base_objects())
    startxref = whole.rindex(b"startxref")
    xref = whole.rindex(b"xref\n0 ")
    table_cases = {
        "startxref-wrong": whole[:startxref] + b"startxref\n12\n%%EOF\n",
        "startxref-missing": whole[:startxref],
        "startxref-huge": whole[:startxref] + b"startxref\n99999999999999\n%%EOF\n",
        "xref-not-classic": whole[:xref] + b"xrex" + whole[xref + 4:],
        "trailer-no-root": whole.replace(b" /Root 1 0 R", b""),
        "trailer-root-glued": whole.replace(b" /Root 1 0 R", b"/Root1 0 R"),
        "trailer-size-small": whole.replace(b"/Size 6", b"/Size 2"),
        "trailer-prev-loop": whole.replace(b"/Size 6", b"/Size 6 /Prev %d" % xref),
        "trailer-prev-garbage": whole.replace(b"/Size 6", b"/Size 6 /Prev 3"),
        "entry-offsets-zero": whole[:xref] + whole[xref:].replace(b"00000 n", b"00000 f", 2),
        "header-missing": b"%PDX" + whole[4:],
        "garbage-tail": whole + b"\n" + b"x" * 2000,
        "two-sections": whole + b"xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 6 /Root 1 0 R /Prev %d >>\n"
                                b"startxref\n%d\n%%%%EOF\n" % (xref, len(whole)),
        "empty": b"",
        "only-header": b"%PDF-1.4\n",
    }
    for name, data in table_cases.items():
        corpus.write("table-%s.pdf" % name, data, "damaged")


# ---- damaged copies ---------------------------------------------------------

def damage(corpus):
    rng = random.Random(20240611)
    interesting = b"0123456789 []<>()/\\Rn\r\nendobjstream"
    sources = [n for n in ("seed-small.pdf", "outline-targets.pdf", "fields.pdf", "rc4-40-r2.pdf", "names.pdf",
                           "EP1234567pg01.pdf", "seed-enc128.pdf") if os.path.exists(corpus.path(n))]
    for source in sources:
        data = corpus.read(source)
        stem = source[:-4]
        for k in range(12):
            cut = len(data) * (k + 1) // 13
            corpus.write("cut-%s-%02d.pdf" % (stem, k), data[:cut], "damaged")
        for k in range(16):
            flipped = bytearray(data)
            for _ in range(rng.randint(1, 6)):
                at = rng.randrange(len(flipped))
                flipped[at] = interesting[rng.randrange(len(interesting))] if k % 2 else rng.randrange(256)
            corpus.write("flip-%s-%02d.pdf" % (stem, k), bytes(flipped), "damaged")
        for k, word in enumerate((b"endobj", b"stream", b"/Length", b" R", b">>", b"/Kids", b"/Parent")):
            at = data.find(word, len(data) // 3)
            if at >= 0:
                changed = data[:at] + word[::-1] + data[at + len(word):]
                corpus.write("word-%s-%d.pdf" % (stem, k), changed, "damaged")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_corpus.py OUT_FOLDER")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    corpus = Corpus(folder)
    make_fixtures(corpus)
    make_with_tools(corpus)
    copy_bundled(corpus)
    make_hostile(corpus)
    damage(corpus)
    with open(os.path.join(folder, "manifest.json"), "w") as f:
        json.dump(corpus.entries, f, indent=1)
    groups = {}
    for entry in corpus.entries:
        groups[entry["group"]] = groups.get(entry["group"], 0) + 1
    print("corpus: %d files (%s)" % (len(corpus.entries), ", ".join("%s %d" % kv for kv in sorted(groups.items()))))


if __name__ == "__main__":
    main()
