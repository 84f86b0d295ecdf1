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


def to_linear(c):
    f = c / 255
    return f / 12.92 if f <= 0.04045 else ((f + 0.055) / 1.055) ** 2.4


def to_byte(v):
    e = 12.92 * v if v <= 0.0031308 else 1.055 * v ** 0.4166666666666667 - 0.055
    return min(255, max(0, round(e * 255)))


def mix(a, b):
    """Two frames shown in turn: the linear-light average of their colours."""
    return tuple(to_byte((to_linear(p) + to_linear(q)) / 2) for p, q in zip(a, b))


def color_screen(value):
    screen = bytearray(16384)
    for y in range(256):
        for x in range(256):
            v = value(x, y)
            c, k = x // 8, x % 8
            screen[c * 512 + y] |= (v & 1) << k
            screen[c * 512 + 256 + y] |= ((v >> 1) & 1) << k
    return screen


def mono_screen(bit):
    mono = bytearray(16384)
    for y in range(256):
        for x in range(512):
            if bit(x, y):
                mono[(x // 8) * 256 + y] |= 1 << (x % 8)
    return mono


def save(name, data, width, height, color):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(bytes(data))
    write_png(os.path.join(HERE, name + ".png"), width, height, color)


def main():
    value = lambda x, y: (x // 3 + y // 5) % 4
    colors = (DARK_BLUE,) + PALETTE4[1:]
    save("okean_color.oks", color_screen(value) + bytes((4 | 2 << 3,)), 256, 256, lambda x, y: colors[value(x, y)])

    bit = lambda x, y: (x * 7 + y * 3) % 5 < 2
    save("okean_bw.oks", mono_screen(bit), 512, 256, lambda x, y: (255, 255, 255) if bit(x, y) else (0, 0, 0))

    second = lambda x, y: (x // 7 + y // 2) % 4
    save("okean_color_frames.oks", color_screen(value) + color_screen(second) + bytes((4 | 2 << 3,)), 256, 256,
         lambda x, y: mix(colors[value(x, y)], colors[second(x, y)]))

    bit2 = lambda x, y: (x // 3 + y // 2) % 3 == 0
    mono_color = lambda on: (255, 255, 255) if on else (0, 0, 0)
    save("okean_bw_frames.oks", mono_screen(bit) + mono_screen(bit2), 512, 256,
         lambda x, y: mix(mono_color(bit(x, y)), mono_color(bit2(x, y))))


if __name__ == "__main__":
    main()
