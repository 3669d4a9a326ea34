#!/usr/bin/python3
"""Walks a PDF file's outline by its links with pikepdf:
    tests/support/outline_walk.py file.pdf
prints one line per bookmark ("  " per level, its title), then one line per
unsound link (a bookmark reached twice, a wrong /Parent, /Prev or /Last)."""
import sys

import pikepdf

pdf = pikepdf.open(sys.argv[1])
seen = set()


def og(o):
    return o.objgen if o is not None else None


def walk(node, depth):
    prev, item = None, node.get('/First')
    while item is not None:
        if item.objgen in seen:
            print('twice:', item.Title)
            return
        seen.add(item.objgen)
        print('  ' * depth + str(item.Title))
        if og(item.get('/Parent')) != node.objgen: print('wrong /Parent:', item.Title)
        if og(item.get('/Prev')) != og(prev): print('wrong /Prev:', item.Title)
        walk(item, depth + 1)
        prev, item = item, item.get('/Next')
    if og(node.get('/Last')) != og(prev): print('wrong /Last under', node.get('/Title', 'the root'))


walk(pdf.Root.Outlines, 0)
