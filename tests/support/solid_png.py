#!/usr/bin/python3
"""Writes a PNG image of one colour with PIL (an input for img2pdf):
    tests/support/solid_png.py out.png WIDTH HEIGHT RED GREEN BLUE"""
import sys
from PIL import Image

width, height, red, green, blue = (int(v) for v in sys.argv[2:7])
Image.new("RGB", (width, height), (red, green, blue)).save(sys.argv[1])
