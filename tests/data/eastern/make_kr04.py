#!/usr/bin/env python3
"""Writes the Elektronika KR-04 reader fixtures of tests/data/eastern/ and
their expected pictures (NAME.EXT.png), both worked out here from the .krs
format's description: the 12-byte header ("KR04", flags, the blue, green
and red level codes of up to four colours, width and height as
little-endian words), lines padded to whole bytes, 1-bit pixels from bit 0
up, 2-bit pixels with bit 0 of pixel k in bit k and bit 1 in bit k + 4.
Python 3 only.

Run from anywhere: python3 tests/data/eastern/make_kr04.py
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from fixture_png import write_png  # noqa: E402

LEVELS = (0, 85, 170, 255)
BRGB = ((0, 0, 0), (0, 0, 255), (0, 255, 0), (255, 0, 0))


def header(flags, width, height, palette=()):
    """palette: up to four (r, g, b) level codes 0..3."""
    blue = green = red = 0
    for i, (r, g, b) in enumerate(palette):
        red |= r << (2 * i)
        green |= g << (2 * i)
        blue |= b << (2 * i)
    return b"KR04" + bytes((flags, blue, green, red)) + struct.pack("<HH", width, height)


def frame_1bpp(width, height, value):
    line = (width + 7) // 8
    data = bytearray(line * height)
    for y in range(height):
        for x in range(width):
            if value(x, y):
                data[y * line + x // 8] |= 1 << (x % 8)
        # The padding bits are set: the reader must ignore them.
        for x in range(width, line * 8):
            data[y * line + x // 8] |= 1 << (x % 8)
    return data


def frame_2bpp(width, height, value):
    line = (width + 3) // 4
    data = bytearray(line * height)
    for y in range(height):
        for x in list(range(width)) + list(range(width, line * 4)):
            v = value(x, y) if x < width else 3
            k = x % 4
            data[y * line + x // 4] |= ((v & 1) << k) | (((v >> 1) & 1) << (k + 4))
    return data


def save(name, data, width, height, color):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(bytes(data))
    write_png(os.path.join(HERE, name + ".png"), width, height, color)


def main():
    # 1 bit, 13 x 3: a diagonal pattern in black and white.
    bw = lambda x, y: (x + y) % 3 == 0
    save("kr04_bw.krs", header(0, 13, 3) + frame_1bpp(13, 3, bw), 13, 3,
         lambda x, y: (255, 255, 255) if bw(x, y) else (0, 0, 0))

    # 2 bits, 6 x 4, the fixed colours black, blue, green, red.
    four = lambda x, y: (x + 2 * y) % 4
    save("kr04_brgb.krs", header(1, 6, 4) + frame_2bpp(6, 4, four), 6, 4, lambda x, y: BRGB[four(x, y)])

    # 2 bits, 7 x 3, four colours from the header.
    codes = ((0, 0, 0), (1, 2, 3), (3, 3, 0), (2, 0, 1))
    colors = [tuple(LEVELS[c] for c in code) for code in codes]
    save("kr04_ega.krs", header(3, 7, 3, codes) + frame_2bpp(7, 3, four), 7, 3, lambda x, y: colors[four(x, y)])

    # Two frames of 2 bits, 5 x 2, both frames alike: the mixed picture shows
    # each colour unmixed.
    both = frame_2bpp(5, 2, four)
    save("kr04_ega2.krs", header(7, 5, 2, codes) + both + both, 5, 2, lambda x, y: colors[four(x, y)])


if __name__ == "__main__":
    main()
