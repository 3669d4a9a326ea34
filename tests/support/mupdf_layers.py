#!/usr/bin/python3
"""The layer list of a PDF file as MuPDF shows it to a reader:
    tests/support/mupdf_layers.py file.pdf          depth, text, kind, on,
                                                     locked, a line per entry
    tests/support/mupdf_layers.py file.pdf --states  "name=on" of each group
                                                     (labels left out), in name
                                                     order, on one line
(The states come from the layer list: get_ocgs() of this PyMuPDF tells every
group on.)"""
import sys, fitz

doc = fitz.open(sys.argv[1])
if sys.argv[2:] == ["--states"]:
    print(" ".join(sorted("%s=%s" % (c["text"], c["on"]) for c in doc.layer_ui_configs() if c["type"] != "label")))
else:
    for c in doc.layer_ui_configs():
        print(c["depth"], c["text"], c["type"], c["on"], c["locked"])
