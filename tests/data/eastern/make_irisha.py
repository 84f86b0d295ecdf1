#!/usr/bin/env python3
"""Writes the Irisha reader fixtures tests/data/eastern/pattern.pic (320 x 200)
and wide.pic (640 x 200) and their expected pictures (NAME.pic.png), all
worked out here from the format's description: 200 lines of 40 or 80 bytes,
the leftmost pixel in bit 7, a set bit white. Needs Python 3 only.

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


def write_screen(name, width, white):
    row_bytes = width // 8
    data = bytearray(row_bytes * 200)
    for y in range(200):
        for x in range(width):
            if white(x, y):
                data[y * row_bytes + x // 8] |= 0x80 >> (x % 8)
    path = os.path.join(HERE, name)
    with open(path, "wb") as f:
        f.write(data)
    write_png(path + ".png", width, 200, lambda x, y: [255] * 3 if white(x, y) else [0] * 3)


def main():
    write_screen("pattern.pic", 320, white)
    # The right half differs from the left, so a 320-wide reading shows.
    write_screen("wide.pic", 640, lambda x, y: white(x % 320, y) != (x >= 320 and y % 8 < 4))


main()
