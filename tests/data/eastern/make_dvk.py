#!/usr/bin/env python3
"""Writes the DVK KCGD reader fixture tests/data/eastern/ramp.pic and its
expected picture (ramp.pic.png), both worked out here from the format's
description: width and height words, rows from the bottom up of 16-bit
little-endian words holding four pixels (the leftmost in bits 15..12), and
16 palette bytes naming colours B x 16 + G x 4 + R of 64, read with the
"EmuStudio" levels 0, 128, 192, 255. Needs Python 3 only.

Run from anywhere: python3 tests/data/eastern/make_dvk.py
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from fixture_png import write_png  # noqa: E402

LEVELS = [0, 128, 192, 255]
WIDTH, HEIGHT = 37, 9  # not whole words: the last word of a row has one pixel
PALETTE = [0, 63, 3, 12, 48, 15, 51, 60, 21, 42, 1, 4, 16, 5, 20, 17]


def value(x, y):
    return (x * 3 + y * 5 + x * y) % 16


def main():
    words = (WIDTH + 3) // 4
    data = bytearray(struct.pack("<HH", WIDTH, HEIGHT))
    for row in range(HEIGHT):
        y = HEIGHT - 1 - row
        for w in range(words):
            word = 0
            for k in range(4):
                x = 4 * w + k
                if x < WIDTH:
                    word |= value(x, y) << (12 - 4 * k)
            data += struct.pack("<H", word)
    data += bytes(PALETTE)
    path = os.path.join(HERE, "ramp.pic")
    with open(path, "wb") as f:
        f.write(data)

    def pixel(x, y):
        c = PALETTE[value(x, y)]
        return [LEVELS[c & 3], LEVELS[(c >> 2) & 3], LEVELS[c >> 4]]

    write_png(path + ".png", WIDTH, HEIGHT, pixel)


main()
