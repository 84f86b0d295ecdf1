#!/usr/bin/env python3
"""UKNC reader fixture, laid out as the format describes it, with its
expected picture (NAME.EXT.png) computed here from the pixel values and the
machine's colour order (bit 0 blue, bit 1 red, bit 2 green), never from the
file:

  stripes.pcx  20 x 6 picture of the paint program: the 128-byte header,
               then the plane lines run-length coded as one stream, so that
               runs reach from one plane line into the next

Run from anywhere: python3 tests/data/eastern/make_uknc.py
"""

import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from fixture_png import write_png  # noqa: E402

WIDTH, HEIGHT = 20, 6


def value(x, y):
    """Colours 0..7: wide stripes, so the planes hold long equal runs."""
    return ((x // 8) + 3 * (y // 2)) % 8


def header():
    h = bytearray(128)
    h[0:4] = bytes((10, 3, 1, 1))
    struct.pack_into("<HHHHHH", h, 4, 0, 0, WIDTH - 1, HEIGHT - 1, 640, 288)
    # Index bits blue, green, red; the reader swaps red and green.
    for i in range(8):
        h[16 + 3 * i:19 + 3 * i] = bytes((255 if i & 4 else 0, 255 if i & 2 else 0, 255 if i & 1 else 0))
    h[64] = 70
    h[65] = 3
    struct.pack_into("<HHHH", h, 66, (WIDTH + 7) // 8, 2, 0x3210, 0x7654)
    return h


def planes():
    line_bytes = (WIDTH + 7) // 8
    data = bytearray()
    for y in range(HEIGHT):
        for bit in range(3):
            line = bytearray(line_bytes)
            for x in range(WIDTH):
                if (value(x, y) >> bit) & 1:
                    line[x // 8] |= 1 << (x % 8)
            data.extend(line)
    return data


def pack(data):
    out = bytearray()
    i = 0
    while i < len(data):
        j = i
        while j < len(data) and data[j] == data[i] and j - i < 63:
            j += 1
        if j - i > 1 or data[i] >= 0xC0:
            out.extend((0xC0 + j - i, data[i]))
        else:
            out.append(data[i])
        i = j
    return out


def main():
    with open(os.path.join(HERE, "stripes.pcx"), "wb") as f:
        f.write(header() + pack(planes()))

    def rgb(x, y):
        v = value(x, y)
        return (255 if v & 2 else 0, 255 if v & 4 else 0, 255 if v & 1 else 0)

    write_png(os.path.join(HERE, "stripes.pcx.png"), WIDTH, HEIGHT, rgb)


if __name__ == "__main__":
    main()
