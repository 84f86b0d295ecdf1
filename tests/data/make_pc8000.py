#!/usr/bin/env python3
"""Writes the PC8000 reader fixture of tests/data/pc8000/ and its expected
picture (NAME.EXT.png), both worked out here from the format's description:
the "PC8" tag, pixel and attribute bytes per 8 x 1 cell (row r, column c,
line k at 4 + r x 256 + c x 8 + k, attributes 6144 further), paper in the
high nibble, ink in the low one, and the "Linear" palette (colour number
2 c + b, c's bits green, blue, red; dim 0.5 and bright 1.0 in linear light,
sRGB-encoded). The bytes come from a fixed pseudo-random sequence. Needs
Python 3 only.

Run from anywhere: python3 tests/data/make_pc8000.py
"""
import os
import random

from fixture_png import write_png

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pc8000")


def srgb(linear):
    v = 12.92 * linear if linear <= 0.0031308 else 1.055 * linear ** (1 / 2.4) - 0.055
    return round(v * 255)


def linear_color(number):
    c, bright = number >> 1, number & 1
    if c == 0:
        return (0, 0, 0)
    level = srgb(1.0 if bright else 0.5)
    green, blue, red = c & 1, c >> 1 & 1, c >> 2 & 1
    return (red * level, green * level, blue * level)


def offset(c, y):
    return 4 + (y // 8) * 256 + c * 8 + y % 8


def main():
    os.makedirs(OUT, exist_ok=True)
    rng = random.Random(1115)
    data = bytearray(b"PC8\0") + bytes(rng.randrange(256) for _ in range(12288))

    def pixel(x, y):
        at = offset(x // 8, y)
        attr = data[at + 6144]
        ink = data[at] >> (7 - x % 8) & 1
        return linear_color(attr & 15 if ink else attr >> 4)

    with open(os.path.join(OUT, "screen.vm2"), "wb") as f:
        f.write(data)
    write_png(os.path.join(OUT, "screen.vm2.png"), 256, 192, pixel)


if __name__ == "__main__":
    main()
