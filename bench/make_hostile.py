#!/usr/bin/python3
"""Writes the inputs of the growth rows for hostile shapes (bench/run.sh).

    make_hostile.py WORKDIR

Each case comes in a small and a four times larger size, under
WORKDIR/hostile/<case>-<size>/; files are written directly, with classic
cross-reference tables, and kept while they exist.

- inherit-N: one file of N pages under one page-tree root, neither of which
  holds /Resources or /MediaBox (every page's walk up the tree finds nothing).
- far-N: N pages whose table also lists object 8,388,600 (an unused object).
- names-N: N copies (hard links) of one file whose 400 named destinations
  every copy shares.
- keys-N: one file of one page and a destination name tree of N short names.
- manual-N: N copies (hard links) of a 4000-page document with a name and a
  bookmark per page.
"""
import os
import sys


def write_pdf(path, bodies, root=1, extra_entries=()):
    """bodies: object texts numbered from 1; extra_entries: (number, text)."""
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(bodies, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body.encode("latin-1") + b"\nendobj\n"
    extra = []
    for number, body in extra_entries:
        extra.append((number, len(out)))
        out += b"%d 0 obj\n" % number + body.encode("latin-1") + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(bodies) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    for number, offset in extra:
        out += b"%d 1\n%010d 00000 n \n" % (number, offset)
    size = max([len(bodies) + 1] + [number + 1 for number, _ in extra])
    out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, root, xref)
    with open(path + ".tmp", "wb") as f:
        f.write(out)
    os.replace(path + ".tmp", path)


def content(text):
    stream = "BT /F1 12 Tf 72 720 Td (%s) Tj ET" % text
    return "<< /Length %d >>\nstream\n%s\nendstream" % (len(stream), stream)


FONT = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"


def pages_document(pages, page_keys, root_keys="", catalog_extra="", extra_bodies=()):
    """Catalog 1, page tree 2, font 3, then page and content pairs, then extra bodies."""
    first_page = 4
    kids = " ".join("%d 0 R" % (first_page + 2 * k) for k in range(pages))
    bodies = ["<< /Type /Catalog /Pages 2 0 R %s>>" % catalog_extra,
              "<< /Type /Pages /Kids [ %s ] /Count %d %s>>" % (kids, pages, root_keys), FONT]
    for k in range(pages):
        bodies.append("<< /Type /Page /Parent 2 0 R /Contents %d 0 R %s>>" % (first_page + 2 * k + 1, page_keys))
        bodies.append(content("Page %d" % (k + 1)))
    bodies.extend(extra_bodies)
    return bodies


def linked_copies(folder, count, source):
    for k in range(1, count + 1):
        copy = os.path.join(folder, "d-%03d.pdf" % k)
        if not os.path.exists(copy):
            os.link(source, copy)


def names_tree(keys, first_object, value_of):
    """A destination tree of leaves of 100 names under one root: its bodies, numbered from first_object."""
    leaves = [keys[i:i + 100] for i in range(0, len(keys), 100)]
    root = first_object
    bodies = ["<< /Kids [ %s ] >>" % " ".join("%d 0 R" % (root + 1 + k) for k in range(len(leaves)))]
    for leaf in leaves:
        entries = " ".join("(%s) %s" % (key, value_of(key)) for key in leaf)
        bodies.append("<< /Names [ %s ] /Limits [ (%s) (%s) ] >>" % (entries, leaf[0], leaf[-1]))
    return bodies


def make(folder, build):
    os.makedirs(folder, exist_ok=True)
    if not os.path.exists(os.path.join(folder, ".done")):
        build(folder)
        open(os.path.join(folder, ".done"), "w").close()


def inherit(pages):
    return lambda folder: write_pdf(os.path.join(folder, "in.pdf"), pages_document(pages, ""))


def far(pages):
    keys = "/MediaBox [ 0 0 200 200 ] /Resources << /Font << /F1 3 0 R >> >> "
    return lambda folder: write_pdf(os.path.join(folder, "in.pdf"), pages_document(pages, keys),
                                    extra_entries=[(8388600, "<< /Unused true >>")])


def shared_names(copies, names=400, pages=20):
    def build(folder):
        keys = "/MediaBox [ 0 0 200 200 ] /Resources << /Font << /F1 3 0 R >> >> "
        tree_object = 4 + 2 * pages
        dest = lambda key: "[ 4 0 R /Fit ]"
        bodies = pages_document(pages, keys, catalog_extra="/Names << /Dests %d 0 R >> " % tree_object)
        key_names = ["chapter%04d" % k for k in range(names)]
        # Values are references: a destination object per name.
        value_first = tree_object + 1 + (len(key_names) + 99) // 100
        tree = names_tree(key_names, tree_object, lambda key: "%d 0 R" % (value_first + key_names.index(key)))
        values = [dest(key) for key in key_names]
        source = os.path.join(folder, "source.pdf")
        write_pdf(source, bodies + tree + values)
        linked_copies(folder, copies, source)
    return build


def many_keys(count):
    def build(folder):
        keys = "/MediaBox [ 0 0 200 200 ] /Resources << /Font << /F1 3 0 R >> >> "
        tree_object = 6
        bodies = pages_document(1, keys, catalog_extra="/Names << /Dests %d 0 R >> " % tree_object)
        # Short keys in base 36, all naming the page's destination object.
        digits = "0123456789abcdefghijklmnopqrstuvwxyz"
        def key(k):
            text = ""
            while True:
                text = digits[k % 36] + text
                k //= 36
                if k == 0:
                    return text
        key_names = sorted(key(k) for k in range(count))
        value = tree_object + 1 + (count + 99) // 100
        tree = names_tree(key_names, tree_object, lambda _: "%d 0 R" % value)
        write_pdf(os.path.join(folder, "in.pdf"), bodies + tree + ["[ 4 0 R /Fit ]"])
    return build


def manual(copies, pages=4000):
    def build(folder):
        keys = "/MediaBox [ 0 0 200 200 ] /Resources << /Font << /F1 3 0 R >> >> "
        tree_object = 4 + 2 * pages
        leaves = (pages + 99) // 100
        outline_root = tree_object + 1 + leaves
        catalog = "/Names << /Dests %d 0 R >> /Outlines %d 0 R " % (tree_object, outline_root)
        bodies = pages_document(pages, keys, catalog_extra=catalog)
        key_names = ["section.%d.%d" % (k // 10 + 1, k % 10 + 1) for k in range(pages)]
        order = sorted(range(pages), key=lambda k: key_names[k])
        sorted_names = [key_names[k] for k in order]
        page_of = {key_names[k]: 4 + 2 * k for k in range(pages)}
        first_item = outline_root + 1
        items = []
        for k in range(pages):
            links = "/Parent %d 0 R" % outline_root
            if k > 0:
                links += " /Prev %d 0 R" % (first_item + k - 1)
            if k + 1 < pages:
                links += " /Next %d 0 R" % (first_item + k + 1)
            items.append("<< /Title (Section %d.%d of the manual) %s /Dest (%s) >>"
                         % (k // 10 + 1, k % 10 + 1, links, key_names[k]))
        outlines = ["<< /Type /Outlines /First %d 0 R /Last %d 0 R /Count %d >>"
                    % (first_item, first_item + pages - 1, pages)] + items
        dest_first = first_item + pages
        position = {key: k for k, key in enumerate(sorted_names)}
        tree = names_tree(sorted_names, tree_object, lambda key: "%d 0 R" % (dest_first + position[key]))
        dests = ["[ %d 0 R /XYZ 0 200 0 ]" % page_of[key] for key in sorted_names]
        source = os.path.join(folder, "source.pdf")
        write_pdf(source, bodies + tree + outlines + dests)
        linked_copies(folder, copies, source)
    return build


def main():
    root = os.path.join(sys.argv[1], "hostile")
    cases = {
        "inherit-25000": inherit(25000), "inherit-100000": inherit(100000),
        "far-250": far(250), "far-1000": far(1000),
        "names-25": shared_names(25), "names-100": shared_names(100),
        "keys-250000": many_keys(250000), "keys-1000000": many_keys(1000000),
        "manual-2": manual(2), "manual-8": manual(8),
    }
    for name, build in cases.items():
        make(os.path.join(root, name), build)


if __name__ == "__main__":
    main()
