#!/usr/bin/python3
"""A copy of a PDF file with one damage of its navigation, with pikepdf:
    tests/support/damaged_copy.py in.pdf out.pdf DAMAGE
DAMAGE names one of the damages below (the test of the walker names its
cases after them); the copy is saved without object streams."""
import sys, pikepdf
from pikepdf import Array, Dictionary, Name, String


def links(pdf, n):
    """The links of page n (from 0)."""
    return [a for a in pdf.pages[n].Annots if a.get("/Subtype") == Name.Link]


def link_to_another_page(pdf):
    link = links(pdf, 0)[0]
    link.Dest = Array([pdf.pages[2].obj] + list(link.Dest)[1:])


def link_with_another_view(pdf):
    link = links(pdf, 0)[0]
    dest = list(link.Dest)
    dest[-1] = 1
    link.Dest = Array(dest)


def other_uri(pdf):
    for a in links(pdf, 0):
        if "/A" in a and a.A.get("/S") == Name.URI:
            a.A.URI = String("http://example.org/elsewhere")


def other_title(pdf):
    pdf.Root.Outlines.First.Title = String(b"other")


def bookmark_left_out(pdf):
    outlines = pdf.Root.Outlines
    outlines.Last = outlines.Last.Prev
    del outlines.Last.Next


def name_left_out(pdf):
    del pikepdf.NameTree(pdf.Root.Names.Dests)["first.2"]


def name_twice(pdf):
    leaf = pdf.Root.Names.Dests.Kids[0]
    leaf.Names = Array(list(leaf.Names) + [String("first.3"), Array([pdf.pages[0].obj, Name.Fit])])


def page_left_out(pdf):
    del pdf.pages[3]


def field_name_twice(pdf):
    fields = pdf.Root.AcroForm.Fields
    fields[1].T = fields[0].T


def field_apart_from_its_widget(pdf):
    fields = pdf.Root.AcroForm.Fields
    fields[0] = pdf.make_indirect(Dictionary(fields[0]))


def font_left_out_of_the_resources(pdf):
    del pdf.Root.AcroForm.DR.Font.Helv


DAMAGES = {
    "LinkToAnotherPage": link_to_another_page,
    "LinkWithAnotherView": link_with_another_view,
    "OtherUri": other_uri,
    "OtherTitle": other_title,
    "BookmarkLeftOut": bookmark_left_out,
    "NameLeftOut": name_left_out,
    "NameTwice": name_twice,
    "PageLeftOut": page_left_out,
    "FieldNameTwice": field_name_twice,
    "FieldApartFromItsWidget": field_apart_from_its_widget,
    "FontLeftOutOfTheResources": font_left_out_of_the_resources,
}

if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[3] not in DAMAGES:
        sys.exit(__doc__ + "\nDAMAGE is one of: " + ", ".join(DAMAGES))
    pdf = pikepdf.open(sys.argv[1])
    DAMAGES[sys.argv[3]](pdf)
    pdf.save(sys.argv[2], object_stream_mode=pikepdf.ObjectStreamMode.disable)
