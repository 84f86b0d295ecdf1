#!/usr/bin/env python3
"""Writes the BK-0011 and Lvov reader fixtures of tests/data/eastern/ and
their expected pictures (NAME.EXT.png), both worked out here from the
formats' description: BK screens of 64 bytes a line, each 16-bit
little-endian word eight pixels with the leftmost in its lowest two bits,
the palette number(s) behind the pixels; Lvov screens of (width + 3) div 4
bytes a line, pixel k of a byte with its low bit in bit 3 - k and its high
bit in bit 7 - k, the palette port byte last. Needs Python 3 only.

Run from anywhere: python3 tests/data/eastern/make_bk_lvov.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from fixture_png import write_png  # noqa: E402

BLACK, BLUE, GREEN, RED = (0, 0, 0), (0, 0, 255), (0, 255, 0), (255, 0, 0)
YELLOW, MAGENTA, CYAN, WHITE = (255, 255, 0), (255, 0, 255), (0, 255, 255), (255, 255, 255)

# The BK-0011 palettes 0..15, entries 0..3.
BK_PALETTES = [
    [BLACK, BLUE, GREEN, RED],
    [BLACK, YELLOW, MAGENTA, RED],
    [BLACK, CYAN, BLUE, MAGENTA],
    [BLACK, GREEN, CYAN, YELLOW],
    [BLACK, MAGENTA, CYAN, WHITE],
    [BLACK, WHITE, WHITE, WHITE],
    [BLACK, (0xC0, 0, 0), (0x90, 0, 0), RED],
    [BLACK, (0xC0, 0xFF, 0), (0x90, 0xFF, 0), YELLOW],
    [BLACK, (0xC0, 0, 0xFF), (0x90, 0, 0xFF), MAGENTA],
    [BLACK, (0x90, 0xFF, 0), (0x90, 0, 0xFF), (0x90, 0, 0)],
    [BLACK, (0xC0, 0xFF, 0), (0xC0, 0, 0xFF), (0xC0, 0, 0)],
    [BLACK, CYAN, YELLOW, RED],
    [BLACK, RED, GREEN, CYAN],
    [BLACK, CYAN, YELLOW, WHITE],
    [BLACK, YELLOW, GREEN, WHITE],
    [BLACK, CYAN, GREEN, WHITE],
]

# Lvov port 15: pixel values 0..3 show black, blue, green and red.
LVOV_PORT15 = [BLACK, BLUE, GREEN, RED]


def save(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(bytes(data))


def bk_screen(value):
    """The 16384 screen bytes of the 256 x 256 pixel values value(x, y)."""
    screen = bytearray(16384)
    for y in range(256):
        for x in range(256):
            screen[y * 64 + x // 4] |= value(x, y) << (2 * (x % 4))
    return screen


def to_linear(c):
    f = c / 255
    return f / 12.92 if f <= 0.04045 else ((f + 0.055) / 1.055) ** 2.4


def to_byte(v):
    e = 12.92 * v if v <= 0.0031308 else 1.055 * v ** 0.4166666666666667 - 0.055
    return min(255, max(0, round(e * 255)))


def mix(a, b):
    """The two colours shown in turn: the linear-light average."""
    return tuple(to_byte((to_linear(p) + to_linear(q)) / 2) for p, q in zip(a, b))


def bk_fixtures():
    def one(x, y):
        return (x // 3 + y // 5) % 4

    save("bk_palette9.bks", bk_screen(one) + bytes([9]))
    write_png(os.path.join(HERE, "bk_palette9.bks.png"), 256, 256, lambda x, y: BK_PALETTES[9][one(x, y)])

    def lines(x, y):
        return (x * 7 // 16 + y) % 4

    save("bk_lines.bks", bk_screen(lines) + bytes(y % 16 for y in range(256)))
    write_png(os.path.join(HERE, "bk_lines.bks.png"), 256, 256, lambda x, y: BK_PALETTES[y % 16][lines(x, y)])

    def first(x, y):
        return (x // 8 + y) % 4

    def second(x, y):
        return (x // 5 + y // 3) % 4

    save("bk_frames.bks", bk_screen(first) + bk_screen(second) + bytes([1, 9]))
    write_png(os.path.join(HERE, "bk_frames.bks.png"), 256, 256,
              lambda x, y: mix(BK_PALETTES[1][first(x, y)], BK_PALETTES[9][second(x, y)]))

    # A .bin screen is offered as four colours of palette 0 first.
    def diagonal(x, y):
        return ((x + y) // 6) % 4

    save("bk_screen.bin", bytes([0x40, 0x00, 0x40, 0x00]) + bk_screen(diagonal))
    write_png(os.path.join(HERE, "bk_screen.bin.png"), 256, 256, lambda x, y: BK_PALETTES[0][diagonal(x, y)])

    # A bare .pic screen is four colours of palette 0.
    def bands(x, y):
        return (x // 7 + y // 2) % 4

    save("bk_plain.pic", bk_screen(bands))
    write_png(os.path.join(HERE, "bk_plain.pic.png"), 256, 256, lambda x, y: BK_PALETTES[0][bands(x, y)])

    # Black-and-white screens: 512 pixels a line, the leftmost in bit 0 of each byte.
    def bw_screen(bit):
        screen = bytearray(16384)
        for y in range(256):
            for x in range(512):
                if bit(x, y):
                    screen[y * 64 + x // 8] |= 1 << (x % 8)
        return screen

    def bw_first(x, y):
        return (x * 7 + y * 3) % 5 < 2

    def bw_second(x, y):
        return (x // 3 + y // 2) % 3 == 0

    save("bk_bw.bks", bw_screen(bw_first))
    write_png(os.path.join(HERE, "bk_bw.bks.png"), 512, 256, lambda x, y: WHITE if bw_first(x, y) else BLACK)

    save("bk_bw_frames.bks", bw_screen(bw_first) + bw_screen(bw_second))
    write_png(os.path.join(HERE, "bk_bw_frames.bks.png"), 512, 256,
              lambda x, y: mix(WHITE if bw_first(x, y) else BLACK, WHITE if bw_second(x, y) else BLACK))


def lvov_screen(name, width, height, value):
    screen = bytearray(height * (width // 4))
    for y in range(height):
        for x in range(width):
            v, k = value(x, y), x % 4
            screen[y * (width // 4) + x // 4] |= ((v & 1) << (3 - k)) | ((v >> 1) << (7 - k))
    save(name, screen + bytes([15]))
    write_png(os.path.join(HERE, name + ".png"), width, height, lambda x, y: LVOV_PORT15[value(x, y)])


def lvov_fixtures():
    lvov_screen("lvov_small.lvs", 200, 225, lambda x, y: (x // 2 + y // 4) % 4)
    lvov_screen("lvov_full.lvs", 256, 256, lambda x, y: (x // 5 + y // 3) % 4)


if __name__ == "__main__":
    bk_fixtures()
    lvov_fixtures()
