#!/usr/bin/python3
"""Follows the navigation of a joined PDF back to its inputs.

    navigation_walk.py OUTPUT INPUT...

The inputs are given in join order; input k's pages are expected as the
output's pages after those of the inputs before it. Every link annotation
(/Dest as a name, a string or an array, /A GoTo with its /D, /A URI), every
bookmark (/Dest, /A), every named destination (the /Names /Dests tree and the
catalog's /Dests dictionary) and every root form field of each input is
looked up in the output, which must hold it at the same page of that input,
with the same view, the same title bytes and the same URI. Named
destinations (those of the tree and of the catalog's /Dests being one
namespace) and root field names must be unique in the output, and the
form's /DR must define each font that a /DA names.

Prints one line per failure on standard output, a summary on standard
error, and exits with 1 when anything failed (2 on bad usage).
Needs pikepdf (Debian's python3-pikepdf).
"""

import os
import re
import sys
import traceback
from decimal import Decimal

import pikepdf
from pikepdf import Array, Dictionary, Name, String

MAX_BOOKMARKS = 100000
MAX_TREE_DEPTH = 64


def stands_as_name(data):
    """Whether a destination's bytes can be a name of the catalog's /Dests
    as well as a key of the tree: readers take no NUL byte in a name, and no
    more than 127 bytes."""
    return 0 < len(data) <= 127 and b"\0" not in data


def show(data):
    """Bytes as a PDF literal, with escapes; UTF-16 text (byte-order mark
    FE FF) as the word UTF-16 and the text it holds."""
    if data is None:
        return "(none)"
    if data.startswith(b"\xfe\xff"):
        text = data[2:].decode("utf-16-be", "replace")
        return "UTF-16 " + show(text.encode("latin-1", "replace"))
    out = []
    for b in data:
        c = chr(b)
        if c in "()\\":
            out.append("\\" + c)
        elif c == "\n":
            out.append("\\n")
        elif c == "\r":
            out.append("\\r")
        elif 32 <= b < 127:
            out.append(c)
        else:
            out.append("\\%03o" % b)
    return "(" + "".join(out) + ")"


def number(value):
    f = float(value)
    return int(f) if f == int(f) else round(f, 4)


def view_item(value):
    if isinstance(value, Name):
        return str(value)
    if isinstance(value, (int, float, Decimal)) and not isinstance(value, bool):
        return number(value)
    if value is None:
        return "null"
    return repr(value)


def view_text(view):
    return "[" + " ".join(str(v) for v in view) + "]"


class Target:
    """Where a link, bookmark or name leads: a page with a view, a URI,
    another action, nothing, or a fault (broken)."""

    def __init__(self, kind, page=0, view=(), detail=""):
        self.kind, self.page, self.view, self.detail = kind, page, tuple(view), detail

    def shifted(self, offset):
        if self.kind != "page":
            return self
        return Target("page", self.page + offset, self.view)

    def key(self):
        return (self.kind, self.page, self.view, self.detail)

    def __eq__(self, other):
        return self.key() == other.key()


class Document:
    def __init__(self, path, is_output=False):
        self.path = path
        self.label = os.path.basename(path)
        self.page_word = "output page" if is_output else "page"
        self.pdf = pikepdf.open(path)
        self.pages = list(self.pdf.pages)
        self.page_of = {p.obj.objgen: n for n, p in enumerate(self.pages, start=1)}
        self.markers = [self.marker(p) for p in self.pages]
        self.annot_page = {}
        for n, page in enumerate(self.pages, start=1):
            for annot in page.obj.get("/Annots", Array()):
                if annot.is_indirect:
                    self.annot_page.setdefault(annot.objgen, n)
        self.tree_faults = []
        self.string_dests = self.read_dests_tree()
        self.name_dests = self.read_catalog_dests()

    @staticmethod
    def marker(page):
        contents = page.obj.get("/Contents")
        streams = contents if isinstance(contents, Array) else [contents] if contents is not None else []
        data = b"".join(s.read_bytes() for s in streams if isinstance(s, pikepdf.Stream))
        m = re.search(rb"\(([^()\\]* page \d+) ?\)", data)
        return m.group(1).decode("latin-1") if m else "?"

    def where(self, page):
        """Page n of this file, as a reader of the messages can tell it."""
        if 1 <= page <= len(self.pages):
            return "%s %d ('%s')" % (self.page_word, page, self.markers[page - 1])
        return "%s %d (not a page)" % (self.page_word, page)

    # Named destinations ------------------------------------------------

    def read_dests_tree(self):
        entries = []
        names = self.pdf.Root.get("/Names")
        if isinstance(names, Dictionary) and "/Dests" in names:
            self.walk_tree(names.Dests, entries, set(), 0)
        table = {}
        for key, value in entries:
            table.setdefault(key, []).append(value)
        return table

    def walk_tree(self, node, entries, seen, depth):
        if not isinstance(node, Dictionary) or depth > MAX_TREE_DEPTH:
            self.tree_faults.append("a /Dests tree node is not a dictionary, or the tree is deeper than %d"
                                    % MAX_TREE_DEPTH)
            return
        if node.is_indirect:
            if node.objgen in seen:
                self.tree_faults.append("the /Dests tree leads back to object %d" % node.objgen[0])
                return
            seen.add(node.objgen)
        for kid in node.get("/Kids", Array()):
            self.walk_tree(kid, entries, seen, depth + 1)
        pairs = node.get("/Names", Array())
        for k in range(0, len(pairs) - 1, 2):
            if isinstance(pairs[k], String):
                entries.append((bytes(pairs[k]), pairs[k + 1]))
            else:
                self.tree_faults.append("a /Dests tree key is not a string: %r" % pairs[k])

    def read_catalog_dests(self):
        dests = self.pdf.Root.get("/Dests")
        if not isinstance(dests, Dictionary):
            return {}
        return {str(key): [dests[key]] for key in sorted(dests.keys())}

    def named_destinations(self):
        """(namespace, key, target) of every name, in tree order."""
        out = []
        for key, values in self.string_dests.items():
            for value in values:
                out.append(("string", key, self.destination(value, 0)))
        for key, values in self.name_dests.items():
            out.append(("name", key.encode("latin-1"), self.destination(values[0], 0)))
        return out

    def lookup(self, value):
        """A string is looked up in the tree, a name in the catalog's /Dests;
        where its own place holds no such key, readers (poppler, MuPDF) look
        in the other."""
        if isinstance(value, String):
            found = self.string_dests.get(bytes(value)) or self.name_dests.get("/" + bytes(value).decode("latin-1"))
            if not found:
                return None, "the name %s is not in the /Names /Dests tree" % show(bytes(value))
            return found[0], None
        found = self.name_dests.get(str(value)) or self.string_dests.get(str(value)[1:].encode("latin-1"))
        if not found:
            return None, "the name %s is not in the catalog's /Dests" % value
        return found[0], None

    # Destinations and actions ------------------------------------------

    def destination(self, value, depth):
        if depth > 8:
            return Target("broken", detail="destinations that name each other without end")
        if isinstance(value, (String, Name)):
            found, fault = self.lookup(value)
            if fault:
                return Target("broken", detail=fault)
            return self.destination(found, depth + 1)
        if isinstance(value, Dictionary) and "/D" in value:
            return self.destination(value.D, depth + 1)
        if isinstance(value, Array) and len(value) >= 1:
            page = value[0]
            if not isinstance(page, Dictionary) or not page.is_indirect:
                return Target("broken", detail="a destination whose first element is not a page: %r" % page)
            n = self.page_of.get(page.objgen)
            if n is None:
                return Target("broken", detail="a destination naming object %d, which is not a page of the file"
                              % page.objgen[0])
            return Target("page", n, [view_item(v) for v in list(value)[1:]])
        return Target("broken", detail="a destination of an unknown form: %r" % value)

    def action(self, action):
        if not isinstance(action, Dictionary):
            return Target("broken", detail="an /A that is not a dictionary: %r" % action)
        kind = str(action.get("/S", ""))
        if kind == "/GoTo":
            if "/D" not in action:
                return Target("broken", detail="a GoTo action without /D")
            return self.destination(action.D, 0)
        if kind == "/URI":
            return Target("uri", detail=show(bytes(action.get("/URI", String("")))))
        details = sorted("%s %s" % (k, action[k]) for k in action.keys() if k not in ("/S", "/Type", "/Next"))
        return Target("action", detail=kind + " " + " ".join(details))

    def target_of(self, item):
        """The target of a link annotation or a bookmark."""
        if "/Dest" in item:
            return self.destination(item.Dest, 0)
        if "/A" in item:
            return self.action(item.A)
        return Target("none")

    def describe(self, target):
        if target.kind == "page":
            return "%s %s" % (self.where(target.page), view_text(target.view))
        if target.kind == "uri":
            return "URI " + target.detail
        if target.kind == "action":
            return "action " + target.detail
        if target.kind == "none":
            return "no page"
        return "no page (%s)" % target.detail

    @staticmethod
    def form_of(item):
        """How an item names its target, e.g. /Dest (2), /A << /S /GoTo /D /n2 >>
        or /A 12 0 R, << /S /URI >>."""
        if "/Dest" in item:
            return "/Dest " + brief(item.Dest)
        if "/A" in item:
            action = item.A
            if not isinstance(action, Dictionary):
                return "/A " + brief(action)
            text = "<< /S %s" % action.get("/S", "?")
            if "/D" in action:
                text += " /D " + brief(action.D)
            text += " >>"
            return "/A %d 0 R, %s" % (action.objgen[0], text) if action.is_indirect else "/A " + text
        return "no /Dest nor /A"

    # Links, bookmarks and fields ---------------------------------------

    def links(self, page):
        out = []
        for annot in self.pages[page - 1].obj.get("/Annots", Array()):
            if isinstance(annot, Dictionary) and annot.get("/Subtype") == Name.Link:
                out.append(annot)
        return out

    def bookmarks(self):
        """(depth, title bytes, item) in document order."""
        out, seen = [], set()
        outlines = self.pdf.Root.get("/Outlines")
        if isinstance(outlines, Dictionary):
            self.walk_outline(outlines.get("/First"), 0, out, seen)
        return out

    def walk_outline(self, item, depth, out, seen):
        while isinstance(item, Dictionary) and len(out) < MAX_BOOKMARKS:
            if item.is_indirect:
                if item.objgen in seen:
                    return
                seen.add(item.objgen)
            title = item.get("/Title")
            out.append((depth, bytes(title) if isinstance(title, String) else None, item))
            if depth < MAX_TREE_DEPTH:
                self.walk_outline(item.get("/First"), depth + 1, out, seen)
            item = item.get("/Next")

    def acroform(self):
        form = self.pdf.Root.get("/AcroForm")
        return form if isinstance(form, Dictionary) else None

    def root_fields(self):
        form = self.acroform()
        return [f for f in (form.get("/Fields", Array()) if form is not None else []) if isinstance(f, Dictionary)]

    def widget_pages(self, field):
        """The page of each widget of the field (0 when no page lists it)."""
        widgets = [field] if field.get("/Subtype") == Name.Widget else []
        widgets += [k for k in field.get("/Kids", Array()) if isinstance(k, Dictionary) and "/T" not in k]
        return tuple(self.annot_page.get(w.objgen, 0) if w.is_indirect else 0 for w in widgets)

    def field_summary(self, field):
        value = field.get("/V")
        return (str(field.get("/FT", "")), bytes(value) if isinstance(value, String) else repr(value))

    def fonts_named(self):
        """The font names that the form's /DA and its fields' /DA use."""
        names = set()
        form = self.acroform()
        texts = [form.get("/DA")] if form is not None else []
        texts += [f.get("/DA") for f in self.root_fields()]
        for text in texts:
            if isinstance(text, String):
                names.update("/" + m.decode("latin-1") for m in re.findall(rb"/([^\s/\[\]()<>{}%]+)\s+[\d.]+\s+Tf",
                                                                           bytes(text)))
        return names


def brief(value):
    if isinstance(value, String):
        return show(bytes(value))
    if isinstance(value, Name):
        return str(value)
    if isinstance(value, Array):
        parts = ["%d 0 R" % v.objgen[0] if isinstance(v, Dictionary) and v.is_indirect else str(view_item(v))
                 for v in value]
        return "[" + " ".join(parts) + "]"
    if isinstance(value, Dictionary) and value.is_indirect:
        return "%d 0 R" % value.objgen[0]
    return repr(value)


class Walk:
    def __init__(self, output, inputs):
        self.out = output
        self.inputs = inputs
        self.offsets = []
        total = 0
        for doc in inputs:
            self.offsets.append(total)
            total += len(doc.pages)
        self.total = total
        self.failures = []
        self.counts = {"links": 0, "bookmarks": 0, "names": 0, "fields": 0}

    def fail(self, text):
        self.failures.append(text)

    def expected(self, k, target):
        return target.shifted(self.offsets[k])

    def landing(self, target):
        """The output target, with the input and page it belongs to."""
        text = self.out.describe(target)
        if target.kind == "page":
            k, page = self.input_page(target.page)
            if k is not None:
                text += " = %s of %s" % (self.inputs[k].where(page), self.inputs[k].label)
        return text

    def input_page(self, page):
        for k, doc in enumerate(self.inputs):
            if self.offsets[k] < page <= self.offsets[k] + len(doc.pages):
                return k, page - self.offsets[k]
        return None, 0

    def check_input_sound(self):
        """An input whose own navigation does not resolve is a fixture fault."""
        for doc in self.inputs:
            for fault in doc.tree_faults:
                self.fail("%s (input): %s" % (doc.label, fault))
            for n in range(1, len(doc.pages) + 1):
                for i, link in enumerate(doc.links(n), start=1):
                    if doc.target_of(link).kind == "broken":
                        self.fail("%s (input): link %d on page %d leads nowhere: %s"
                                  % (doc.label, i, n, doc.describe(doc.target_of(link))))
            for i, (_, _, item) in enumerate(doc.bookmarks(), start=1):
                if doc.target_of(item).kind == "broken":
                    self.fail("%s (input): bookmark %d leads nowhere: %s"
                              % (doc.label, i, doc.describe(doc.target_of(item))))

    def check_pages(self):
        if len(self.out.pages) != self.total:
            self.fail("the output has %d pages, the inputs %d together" % (len(self.out.pages), self.total))
        for k, doc in enumerate(self.inputs):
            for n in range(1, len(doc.pages) + 1):
                at = self.offsets[k] + n
                if at <= len(self.out.pages) and self.out.markers[at - 1] != doc.markers[n - 1]:
                    self.fail("output page %d shows '%s', expected %s of %s"
                              % (at, self.out.markers[at - 1], doc.where(n), doc.label))

    def check_links(self):
        for k, doc in enumerate(self.inputs):
            for n in range(1, len(doc.pages) + 1):
                at = self.offsets[k] + n
                if at > len(self.out.pages):
                    continue
                theirs, ours = doc.links(n), self.out.links(at)
                if len(theirs) != len(ours):
                    self.fail("output page %d has %d links, %s page %d has %d"
                              % (at, len(ours), doc.label, n, len(theirs)))
                for i, (link, copy) in enumerate(zip(theirs, ours), start=1):
                    self.counts["links"] += 1
                    want = self.expected(k, doc.target_of(link))
                    got = self.out.target_of(copy)
                    if got != want:
                        self.fail("link %d on %s page %d (%s), output page %d (%s): lands on %s; expected %s"
                                  % (i, doc.label, n, doc.form_of(link), at, self.out.form_of(copy),
                                     self.landing(got), self.out.describe(want)))

    def check_bookmarks(self):
        expected = []
        for k, doc in enumerate(self.inputs):
            for i, (depth, title, item) in enumerate(doc.bookmarks(), start=1):
                expected.append((k, i, depth, title, item))
        got = self.out.bookmarks()
        if len(got) != len(expected):
            self.fail("the output has %d bookmarks, the inputs %d together" % (len(got), len(expected)))
        for (k, i, depth, title, item), (out_depth, out_title, copy) in zip(expected, got):
            doc = self.inputs[k]
            self.counts["bookmarks"] += 1
            name = "bookmark %d of %s %s" % (i, doc.label, show(title))
            if out_title != title:
                given = item.get("/Title")
                form = " (given as %d 0 R, a string object)" % given.objgen[0] if given.is_indirect else ""
                self.fail("%s%s: the output's title is %s" % (name, form, show(out_title)))
            if out_depth != depth:
                self.fail("%s: at depth %d in the output, %d in the input" % (name, out_depth, depth))
            want = self.expected(k, doc.target_of(item))
            target = self.out.target_of(copy)
            if target != want:
                self.fail("%s (%s), in the output (%s): lands on %s; expected %s"
                          % (name, doc.form_of(item), self.out.form_of(copy), self.landing(target),
                             self.out.describe(want)))

    def check_names(self):
        for fault in self.out.tree_faults:
            self.fail("output: " + fault)
        for key, values in self.out.string_dests.items():
            if len(values) > 1:
                self.fail("the output's /Names /Dests tree holds the name %s %d times (a reader finds one of them)"
                          % (show(key), len(values)))
        self.check_tree_lookup()
        produced = self.out.named_destinations()
        claimed = [False] * len(produced)
        used = set()
        renamed = []
        for k, doc in enumerate(self.inputs):
            for space, key, target in doc.named_destinations():
                self.counts["names"] += 1
                want = self.expected(k, target)
                entry = (k, space, key, want)
                # Names of the tree and of the catalog's /Dests are one
                # namespace: a later input's name that an earlier one took in
                # either form is renamed.
                bare = key[1:] if space == "name" else key
                if not stands_as_name(bare):
                    # Kept (a file walked onto itself), or renamed to a name
                    # that can stand in the catalog's /Dests too: that name is
                    # taken from then on.
                    at = next((j for j, p in enumerate(produced)
                               if not claimed[j] and p[:2] == (space, key) and p[2] == want), None)
                    if at is None:
                        at = next((j for j, p in enumerate(produced)
                                   if not claimed[j] and p[0] == space and p[1] != key and p[2] == want), None)
                    if at is None:
                        self.fail("named destination %s of %s, a key that cannot stand as a name: no other name "
                                  "of the output's %s goes to %s"
                                  % (self.name_text(space, key), doc.label, self.space_text(space),
                                     self.out.describe(want)))
                        continue
                    claimed[at] = True
                    given = produced[at][1]
                    given_bare = given[1:] if space == "name" else given
                    used.add(given_bare)
                    if given != key and not stands_as_name(given_bare):
                        self.fail("named destination %s of %s: renamed to %s, which cannot stand as a name either"
                                  % (self.name_text(space, key), doc.label, self.name_text(space, given)))
                    continue
                if bare in used:
                    renamed.append(entry)
                    continue
                used.add(bare)
                at = next((j for j, p in enumerate(produced) if not claimed[j] and p[:2] == (space, key)), None)
                if at is None:
                    self.fail("named destination %s of %s (%s) is missing from the output's %s"
                              % (self.name_text(space, key), doc.label, doc.describe(target), self.space_text(space)))
                    continue
                claimed[at] = True
                if produced[at][2] != want:
                    self.fail("named destination %s of %s: in the output it lands on %s; expected %s"
                              % (self.name_text(space, key), doc.label, self.landing(produced[at][2]),
                                 self.out.describe(want)))
        for k, space, key, want in renamed:
            at = next((j for j, p in enumerate(produced)
                       if not claimed[j] and p[0] == space and p[1] != key and p[2] == want), None)
            if at is None:
                self.fail("named destination %s of %s, a name an earlier input also uses: no other name of the "
                          "output's %s goes to %s"
                          % (self.name_text(space, key), self.inputs[k].label, self.space_text(space),
                             self.out.describe(want)))
            else:
                claimed[at] = True

    def check_tree_lookup(self):
        """Each key must be found the way readers search the tree (by /Limits)."""
        names = self.out.pdf.Root.get("/Names")
        if not isinstance(names, Dictionary) or "/Dests" not in names:
            return
        try:
            tree = pikepdf.NameTree(names.Dests)
        except Exception as error:  # noqa: BLE001 - any refusal is a fault of the tree
            self.fail("the output's /Names /Dests tree cannot be read as a name tree: %s" % error)
            return
        for key in self.out.string_dests:
            if key.startswith(b"\xfe\xff"):
                continue  # pikepdf names its keys by text, which it writes in PDFDocEncoding where it can
            try:
                tree[key.decode("latin-1")]
            except Exception:  # noqa: BLE001 - a key the search misses
                self.fail("the name %s of the output's /Dests tree is not found by a search of the tree "
                          "(keys out of order or wrong /Limits)" % show(key))

    @staticmethod
    def name_text(space, key):
        return show(key) if space == "string" else "/" + key.decode("latin-1").lstrip("/")

    @staticmethod
    def space_text(space):
        return "/Names /Dests tree" if space == "string" else "catalog /Dests"

    def check_fields(self):
        fields = self.out.root_fields()
        names = {}
        for field in fields:
            title = field.get("/T")
            key = bytes(title) if isinstance(title, String) else None
            names[key] = names.get(key, 0) + 1
        for key, count in names.items():
            if count > 1:
                self.fail("the output's /AcroForm /Fields holds %d root fields named %s (a reader makes them "
                          "one field)" % (count, show(key)))
        claimed = [False] * len(fields)
        used, renamed = set(), []
        for k, doc in enumerate(self.inputs):
            for field in doc.root_fields():
                self.counts["fields"] += 1
                title = field.get("/T")
                key = bytes(title) if isinstance(title, String) else None
                want = doc.field_summary(field) + (tuple(p + self.offsets[k] if p else 0
                                                         for p in doc.widget_pages(field)),)
                if key in used:
                    renamed.append((k, key, want))
                    continue
                used.add(key)
                self.match_field(fields, claimed, k, key, want, same_name=True)
        for k, key, want in renamed:
            self.match_field(fields, claimed, k, key, want, same_name=False)
        self.check_resources()

    def match_field(self, fields, claimed, k, key, want, same_name):
        def title_of(f):
            t = f.get("/T")
            return bytes(t) if isinstance(t, String) else None

        def summary(f):
            return self.out.field_summary(f) + (self.out.widget_pages(f),)

        doc = self.inputs[k]
        for j, field in enumerate(fields):
            if claimed[j] or (title_of(field) == key) != same_name:
                continue
            if summary(field) == want:
                claimed[j] = True
                return
        if same_name:
            named = [summary(f) for j, f in enumerate(fields) if not claimed[j] and title_of(f) == key]
            if named:
                self.fail("field %s of %s: in the output its value or widget pages are %s; expected %s"
                          % (show(key), doc.label, self.field_text(named[0]), self.field_text(want)))
            else:
                self.fail("field %s of %s (%s) is not among the output's root fields"
                          % (show(key), doc.label, self.field_text(want)))
        else:
            self.fail("field %s of %s, a name an earlier input also uses: no root field of another name holds it "
                      "(%s) in the output" % (show(key), doc.label, self.field_text(want)))

    @staticmethod
    def field_text(summary):
        kind, value, pages = summary
        where = ", ".join("page %d" % p if p else "no page" for p in pages) or "no widget"
        return "%s value %s, widget on %s" % (kind, show(value) if isinstance(value, bytes) else value, where)

    def check_resources(self):
        fonts = set()
        for doc in self.inputs:
            if doc.root_fields():
                fonts |= doc.fonts_named()
        if not fonts:
            return
        fonts |= self.out.fonts_named()
        form = self.out.acroform()
        resources = form.get("/DR") if form is not None else None
        if not isinstance(resources, Dictionary):
            self.fail("the output's /AcroForm has no /DR, yet the fields' /DA name the font(s) %s"
                      % ", ".join(sorted(fonts)))
            return
        defined = resources.get("/Font")
        defined = set(defined.keys()) if isinstance(defined, Dictionary) else set()
        for font in sorted(fonts - defined):
            self.fail("the output's /AcroForm /DR /Font does not define %s, which a /DA names" % font)

    def run(self):
        self.check_input_sound()
        self.check_pages()
        self.check_links()
        self.check_bookmarks()
        self.check_names()
        self.check_fields()
        return self.failures


def main(argv):
    if len(argv) < 2:
        sys.stderr.write("usage: navigation_walk.py OUTPUT INPUT...\n")
        return 2
    try:
        output = Document(argv[0], is_output=True)
        inputs = [Document(path) for path in argv[1:]]
        walk = Walk(output, inputs)
        failures = walk.run()
    except Exception as error:  # noqa: BLE001 - a file the walk cannot read is a failure too
        traceback.print_exc()
        print("the walk stopped: %s: %s" % (type(error).__name__, error))
        return 1
    for line in failures:
        print(line)
    pages = " + ".join("%s %d" % (d.label, len(d.pages)) for d in inputs)
    sys.stderr.write("navigation_walk: %s pages; checked %s; %d failure(s)\n"
                     % (pages, ", ".join("%d %s" % (v, k) for k, v in walk.counts.items()), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
