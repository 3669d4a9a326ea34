#!/usr/bin/python3
"""The Dests name tree of a PDF file walked with pikepdf:
    tests/support/dests_tree_walk.py file.pdf
prints "key page" per entry in tree order (the page from 1), then one line
per node whose /Limits are not its first and last key."""
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
pages = [p.objgen for p in pdf.pages]
faults = []
def walk(node, root):
    keys = []
    if '/Kids' in node:
        for kid in node.Kids: keys += walk(kid, False)
    if '/Names' in node:
        n = node.Names
        for i in range(0, len(n), 2):
            print(bytes(n[i]).decode('latin-1'), pages.index(n[i + 1][0].objgen) + 1)
            keys.append(bytes(n[i]))
    if not root or '/Limits' in node:
        limits = [bytes(k) for k in node.get('/Limits', [])]
        if not keys or limits != [keys[0], keys[-1]]: faults.append('limits %s over %s' % (limits, keys))
    return keys
walk(pdf.Root.Names.Dests, True)
for f in faults: print(f)
