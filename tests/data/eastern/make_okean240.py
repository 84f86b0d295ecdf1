#!/usr/bin/env python3
"""Writes the Okean-240 reader fixtures of tests/data/eastern/ and their
expected pictures (NAME.EXT.png), both worked out here from the .oks
format's description: the screen stored column by column (8 pixels wide,
one byte a line, the leftmost pixel in bit 0), colour screens as two planes
of 256 bytes a column (bit 0 of the colour, then bit 1), the palette byte at
the end (palette number in bits 0-2, background in bits 3-5). A background
colour is linear 0.5 in its channels, 188 in sRGB bytes. Python 3 only.

Run from anywhere: python3 tests/data/eastern/make_okean240.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from fixture_png import write_png  # noqa: E402

# Palette 4: black (or the background), red, yellow, blue.
PALETTE4 = ((0, 0, 0), (255, 0, 0), (255, 255, 0), (0, 0, 255))
# Background 2 is dark blue: linear (0, 0, 0.5).
DARK_BLUE = (0, 0, round(255 * (1.055 * 0.5 ** (1 / 2.4) - 0.055)))


def save(name, data, width, height, color):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(bytes(data))
    write_png(os.path.join(HERE, name + ".png"), width, height, color)


def main():
    value = lambda x, y: (x // 3 + y // 5) % 4
    screen = bytearray(16384)
    for y in range(256):
        for x in range(256):
            v = value(x, y)
            c, k = x // 8, x % 8
            screen[c * 512 + y] |= (v & 1) << k
            screen[c * 512 + 256 + y] |= ((v >> 1) & 1) << k
    colors = (DARK_BLUE,) + PALETTE4[1:]
    save("okean_color.oks", screen + bytes((4 | 2 << 3,)), 256, 256, lambda x, y: colors[value(x, y)])

    bit = lambda x, y: (x * 7 + y * 3) % 5 < 2
    mono = bytearray(16384)
    for y in range(256):
        for x in range(512):
            if bit(x, y):
                mono[(x // 8) * 256 + y] |= 1 << (x % 8)
    save("okean_bw.oks", mono, 512, 256, lambda x, y: (255, 255, 255) if bit(x, y) else (0, 0, 0))


if __name__ == "__main__":
    main()
