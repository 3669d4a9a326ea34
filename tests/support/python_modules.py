#!/usr/bin/python3
"""Whether this Python has every module named: exits 0 when each imports,
otherwise 1, naming the first missing one:
    tests/support/python_modules.py pikepdf fitz"""
import importlib, sys

for name in sys.argv[1:]:
    try:
        importlib.import_module(name)
    except Exception:  # a module that fails to load is as good as missing
        sys.exit("missing module: " + name)
