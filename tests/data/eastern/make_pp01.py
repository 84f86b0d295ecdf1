#!/usr/bin/env python3
"""Writes the PP-01 reader fixture tests/data/eastern/pattern.01s and its
expected picture (pattern.01s.png), both worked out here from the format's
description: three planes of 8192 bytes (red, green, blue), 32 bytes a
line, the leftmost pixel in bit 7; colour bit 0 blue, bit 1 red, bit 2
green, channels 0 or 255. Needs Python 3 only.

Run from anywhere: python3 tests/data/eastern/make_pp01.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from fixture_png import write_png  # noqa: E402


def value(x, y):
    # Bands of every colour, shifted per line so that no byte repeats its neighbour.
    return ((x + 3 * y) // 5 + (x * y) % 3) % 8


def main():
    data = bytearray(24576)
    for y in range(256):
        for x in range(256):
            v = value(x, y)
            offset = y * 32 + x // 8
            mask = 0x80 >> (x % 8)
            if v & 2:
                data[offset] |= mask
            if v & 4:
                data[8192 + offset] |= mask
            if v & 1:
                data[16384 + offset] |= mask
    path = os.path.join(HERE, "pattern.01s")
    with open(path, "wb") as f:
        f.write(data)

    def pixel(x, y):
        v = value(x, y)
        return [255 if v & 2 else 0, 255 if v & 4 else 0, 255 if v & 1 else 0]

    write_png(path + ".png", 256, 256, pixel)


main()
