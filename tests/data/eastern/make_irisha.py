#!/usr/bin/env python3
"""Writes the Irisha reader fixture tests/data/eastern/pattern.pic and its
expected picture (pattern.pic.png), both worked out here from the format's
description: 200 lines of 40 bytes (320 pixels), the leftmost pixel in
bit 7, a set bit white. Needs Python 3 only.

Run from anywhere: python3 tests/data/eastern/make_irisha.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from fixture_png import write_png  # noqa: E402


def white(x, y):
    # A checkered ring pattern: rows and columns both matter.
    return ((x - 160) ** 2 + (y - 100) ** 2) // 300 % 2 == (x // 4 + y // 4) % 2


def main():
    data = bytearray(8000)
    for y in range(200):
        for x in range(320):
            if white(x, y):
                data[y * 40 + x // 8] |= 0x80 >> (x % 8)
    path = os.path.join(HERE, "pattern.pic")
    with open(path, "wb") as f:
        f.write(data)
    write_png(path + ".png", 320, 200, lambda x, y: [255] * 3 if white(x, y) else [0] * 3)


main()
