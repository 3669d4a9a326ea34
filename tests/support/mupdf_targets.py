#!/usr/bin/python3
"""Checks with MuPDF (PyMuPDF) that the links and bookmarks of a joined file
land where those of its inputs do.

    mupdf_targets.py OUTPUT INPUT...

Each input is read alone: the page that each of its links resolves to, page
by page, and its outline (level, title, page). The output's links on the
input's pages must resolve to the same pages moved by the pages of the inputs
before it, and its outline must be the inputs' outlines one after the other,
their pages moved the same way. A warning MuPDF gives on reading the output's
links and outline, and on none of the inputs', is a failure too. Prints one line per failure, then a
summary on the error stream; exits 0 when nothing failed, 1 otherwise.
"""

import re
import sys

import fitz


def link_target(link):
    """The page (from 0) a link resolves to, or what it is instead."""
    if link["kind"] == fitz.LINK_GOTO:
        return link["page"]
    # A named destination that MuPDF resolved reads "page=N&view=..."; one it
    # did not resolve keeps its name.
    found = re.match(r"page=(\d+)", link.get("name", "") or "")
    if link["kind"] == fitz.LINK_NAMED and found:
        return int(found.group(1)) - 1
    return "kind %d %s" % (link["kind"], link.get("name") or link.get("uri") or "")


def read(path):
    doc = fitz.open(path)
    links = [[link_target(link) for link in page.get_links()] for page in doc]
    return links, doc.get_toc(), doc.page_count


def warning_lines():
    """MuPDF's warnings since the last call, each once."""
    lines = fitz.TOOLS.mupdf_warnings().splitlines()
    return {line for line in lines if not re.match(r"\.\.\. repeated \d+ times", line)}


def moved(target, offset):
    return target + offset if isinstance(target, int) else target


def main():
    output, inputs = sys.argv[1], sys.argv[2:]
    # The inputs first: MuPDF tells a warning that repeats the one before it
    # only as repeated, which could hide an input's warning behind the output's.
    fitz.TOOLS.mupdf_warnings()
    read_inputs = [(path, read(path)) for path in inputs]
    input_warnings = warning_lines()
    out_links, out_toc, out_pages = read(output)
    warnings = warning_lines() - input_warnings
    failures = []
    expected_toc = []
    offset = 0
    links_checked = 0
    for path, (links, toc, pages) in read_inputs:
        for page in range(pages):
            want = [moved(t, offset) for t in links[page]]
            got = out_links[offset + page] if offset + page < out_pages else []
            links_checked += len(want)
            if got != want:
                failures.append("%s page %d: links land on %s, expected %s" % (path, page + 1, got, want))
        expected_toc += [[level, title, page + offset if page > 0 else page] for level, title, page in toc]
        offset += pages
    if warnings:
        failures.append("MuPDF warns on the output, not on the inputs: " + " | ".join(sorted(warnings)))
    if offset != out_pages:
        failures.append("the output has %d pages, the inputs %d together" % (out_pages, offset))
    if out_toc != expected_toc:
        failures.append("outline %s, expected %s" % (out_toc, expected_toc))
    for line in failures:
        print(line)
    sys.stderr.write("mupdf_targets: %d links, %d bookmarks checked; %d failure(s)\n"
                     % (links_checked, len(expected_toc), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
