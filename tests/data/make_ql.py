#!/usr/bin/env python3
"""Writes the Sinclair QL reader fixtures of tests/data/ql/ and their expected
pictures (NAME.EXT.png), both worked out here from the formats' description:
the big-endian PIC header, the word layouts of QL modes 4 and 8 and of GD2
mode 8, the GD2 colour-code rule and the two 16-bit layouts. The pixel bytes
come from a fixed pseudo-random sequence. Needs Python 3 only.

Run from anywhere: python3 tests/data/make_ql.py
"""
import os
import random
import struct

from fixture_png import write_png

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ql")


def s63(i):
    return round(i * 255 / 63)


def gd2_color(code):
    """Green 4 b7 + 2 b4 + b1; red 4 b6 + 2 b3 (+ b0 when b6 or b3, or when
    b5 and b2 are clear); blue 4 b5 + 2 b2 (+ b0 when b5 or b2); 0..7 scaled."""
    b = [(code >> i) & 1 for i in range(8)]
    green = 4 * b[7] + 2 * b[4] + b[1]
    red = 4 * b[6] + 2 * b[3] + (b[0] if (b[6] or b[3] or (not b[5] and not b[2])) else 0)
    blue = 4 * b[5] + 2 * b[2] + (b[0] if (b[5] or b[2]) else 0)
    return tuple(round(v * 255 / 7) for v in (red, green, blue))


QL4 = [(0, 0, 0), (0, 255, 0), (255, 0, 0), (255, 255, 255)]
RGB111 = [((i >> 2 & 1) * 255, (i >> 1 & 1) * 255, (i & 1) * 255) for i in range(8)]


def grb_bright(i):
    """16 colours: bit 0 blue, bit 1 red, bit 2 green; 146 or (from 8) 255."""
    on = 146 if i < 8 else 255
    return ((i >> 1 & 1) * on, (i >> 2 & 1) * on, (i & 1) * on)


def mode4_pixel(row, x):
    word = row[x // 8 * 2: x // 8 * 2 + 2]
    shift = 7 - x % 8
    return QL4[((word[1] >> shift) & 1) * 2 + ((word[0] >> shift) & 1)]


def pair_bits(row, x):
    """Left and right bit of pixel x's pair in the first byte (a, b) and in
    the second (c, d)."""
    word = row[x // 4 * 2: x // 4 * 2 + 2]
    shift = 6 - 2 * (x % 4)
    return (word[0] >> (shift + 1)) & 1, (word[0] >> shift) & 1, (word[1] >> (shift + 1)) & 1, (word[1] >> shift) & 1


def mode8_pixel(row, x):
    a, _, c, d = pair_bits(row, x)
    return RGB111[a * 2 + d + c * 4]


def gd2_mode8_pixel(row, x):
    a, b, c, d = pair_bits(row, x)
    return grb_bright(a * 2 + d + c * 4 + b * 8)


def gd2_32_pixel(row, x):
    v = row[2 * x] | row[2 * x + 1] << 8
    return s63((v >> 11) * 2 + (v >> 15)), s63((v >> 5) & 63), s63((v & 31) * 2 + ((v >> 4) & 1))


def gd2_33_pixel(row, x):
    v = row[2 * x] << 8 | row[2 * x + 1]
    w = v & 1
    return s63(((v >> 6) & 31) * 2 + w), s63(((v >> 11) & 31) * 2 + w), s63(v & 63)


def save(name, data, width, height, pixel):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(bytes(data))
    write_png(os.path.join(OUT, name + ".png"), width, height, pixel)


def pic(rng, name, mode, width, header_width, height, line_bytes, pixel):
    """A PIC file whose rows hold line_bytes pseudo-random bytes each."""
    rows = [bytes(rng.randrange(256) for _ in range(line_bytes)) for _ in range(height)]
    header = struct.pack(">HHHHBB", 0x4AFC, header_width, height, line_bytes, mode, 0)
    save(name, header + b"".join(rows), width, height, lambda x, y: pixel(rows[y], x))


def main():
    os.makedirs(OUT, exist_ok=True)
    rng = random.Random(1114)
    # Rows two bytes longer than the 6 a width of 21 needs.
    pic(rng, "mode4_long_rows.pic", 0, 21, 21, 5, 8, mode4_pixel)
    # Mode 8 widths count mode 4 pixels: 13 pixels are 26 in the header.
    pic(rng, "mode8.pic", 8, 13, 26, 5, 8, mode8_pixel)
    pic(rng, "gd2_mode8.pic", 4, 11, 22, 4, 6, gd2_mode8_pixel)
    pic(rng, "gd2_16.pic", 16, 9, 9, 4, 9, lambda row, x: gd2_color(row[x]))
    pic(rng, "gd2_32.pic", 32, 7, 7, 3, 14, gd2_32_pixel)
    pic(rng, "gd2_33_long_rows.pic", 33, 7, 7, 3, 16, gd2_33_pixel)
    # Raw screens: 256 lines of 128 bytes, a pattern repeating every 16
    # lines so that the expected pictures stay small.
    pattern = [bytes(rng.randrange(256) for _ in range(128)) for _ in range(16)]
    screen = b"".join(pattern[y % 16] for y in range(256))
    save("screen.scr4", screen, 512, 256, lambda x, y: mode4_pixel(pattern[y % 16], x))
    save("screen.scr8", screen, 256, 256, lambda x, y: mode8_pixel(pattern[y % 16], x))


if __name__ == "__main__":
    main()
