#!/usr/bin/env python3
"""Writes the reader fixtures of tests/data/ibm/, tests/data/oric/ and
tests/data/playstation/ and their expected pictures (NAME.EXT.png), both
worked out here from the formats' description, never from a reader. Needs
Python 3 only.

Run from anywhere: python3 tests/data/make_other_readers.py
"""
import os
import random
import struct

from fixture_png import write_png

HERE = os.path.dirname(os.path.abspath(__file__))


def save(folder, name, data, width, height, pixel):
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    with open(os.path.join(HERE, folder, name), "wb") as f:
        f.write(bytes(data))
    write_png(os.path.join(HERE, folder, name + ".png"), width, height, pixel)


# --- IBM PC ArtWorx ---------------------------------------------------------

# An attribute colour k shows EGA palette register ADF_REGISTER[k].
ADF_REGISTER = [0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63]


def make_adf():
    rng = random.Random(72)
    # Every register a colour of its own: 6-bit levels.
    palette = [(i, (i * 5 + 17) % 64, 63 - i) for i in range(64)]
    font = bytes(rng.randrange(256) for _ in range(4096))
    rows = 2
    cells = []
    for r in range(rows):
        for c in range(80):
            ch = rng.randrange(256)
            attr = (c * 17 + r * 5) & 255  # every foreground and background, bit 7 too
            cells.append((ch, attr))
    data = bytearray([1])
    for rgb in palette:
        data += bytes(rgb)
    data += font
    for ch, attr in cells:
        data += bytes([ch, attr])
    data += bytes(5)  # a partial text row: ignored

    def widen(v):
        return (v * 255 + 31) // 63

    def pixel(x, y):
        ch, attr = cells[(y // 16) * 80 + x // 8]
        bit = font[ch * 16 + y % 16] & (0x80 >> (x % 8))
        register = ADF_REGISTER[attr & 15] if bit else ADF_REGISTER[attr >> 4]
        return [widen(v) for v in palette[register]]

    save("ibm", "two_rows.adf", data, 640, rows * 16, pixel)


# --- PlayStation TIM --------------------------------------------------------


def level5(v):
    return (v * 255 + 15) // 31


def word_color(w):
    return [level5(w & 31), level5((w >> 5) & 31), level5((w >> 10) & 31)]


def tim_block(w, h, body):
    return struct.pack("<IHHHH", len(body) + 12, 0, 0, w, h) + bytes(body)


def make_tim():
    rng = random.Random(110)
    # 4 bits, a table of two rows (the first is shown), 8 x 2 words: 32 x 6.
    clut = [rng.randrange(65536) for _ in range(32)]
    pixels = bytes(rng.randrange(256) for _ in range(16 * 6))
    data = struct.pack("<II", 16, 8) + tim_block(16, 2, struct.pack("<32H", *clut)) + tim_block(8, 6, pixels)

    def pixel4(x, y):
        b = pixels[y * 16 + x // 2]
        return word_color(clut[b & 15 if x % 2 == 0 else b >> 4])

    save("playstation", "clut4.tim", data, 32, 6, pixel4)

    # 8 bits, one table row, 5 words: 10 x 4; bit 15 of some entries set.
    clut = [rng.randrange(65536) for _ in range(256)]
    pixels = bytes(rng.randrange(256) for _ in range(10 * 4))
    data = struct.pack("<II", 16, 9) + tim_block(256, 1, struct.pack("<256H", *clut)) + tim_block(5, 4, pixels)
    save("playstation", "clut8.tim", data, 10, 4, lambda x, y: word_color(clut[pixels[y * 10 + x]]))

    # 15 bits direct, 7 x 3, with two bytes after the image block.
    words = [rng.randrange(65536) for _ in range(21)]
    data = struct.pack("<II", 16, 2) + tim_block(7, 3, struct.pack("<21H", *words)) + b"\0\0"
    save("playstation", "direct15.tim", data, 7, 3, lambda x, y: word_color(words[y * 7 + x]))

    # 24 bits, W = 6 words: 4 pixels of 3 bytes a row.
    rgb = bytes(rng.randrange(256) for _ in range(12 * 3))
    data = struct.pack("<II", 16, 3) + tim_block(6, 3, rgb)
    save("playstation", "direct24.tim", data, 4, 3, lambda x, y: list(rgb[y * 12 + 3 * x:y * 12 + 3 * x + 3]))

    # 24 bits, W = 5 words (not a multiple of 3): rows 10 bytes apart, 3 pixels each.
    rgb = bytes(rng.randrange(256) for _ in range(10 * 2))
    data = struct.pack("<II", 16, 3) + tim_block(5, 2, rgb)
    save("playstation", "direct24_odd.tim", data, 3, 2, lambda x, y: list(rgb[y * 10 + 3 * x:y * 10 + 3 * x + 3]))


# --- Oric ---------------------------------------------------------------------


def make_oric():
    rng = random.Random(103)
    data = bytearray()
    for y in range(200):
        for c in range(40):
            r = rng.randrange(4)
            if r == 0:  # an ink, paper or other attribute, bit 7 now and then
                data.append(rng.choice([0, 0x80]) | rng.randrange(64))
            else:
                data.append(rng.choice([0, 0x80]) | 0x40 | rng.randrange(64))
    colors = [[255 * (c & 1), 255 * ((c >> 1) & 1), 255 * ((c >> 2) & 1)] for c in range(8)]
    shown = []
    for y in range(200):
        ink, paper, row = 7, 0, []
        for c in range(40):
            b = data[y * 40 + c]
            if not b & 0x40:
                v = b & 63
                if v < 8:
                    ink = v
                elif 16 <= v < 24:
                    paper = v - 16
            for k in range(6):
                color = ink if (b & 0x40) and (b >> (5 - k)) & 1 else paper
                row.append(7 - color if b & 0x80 else color)
        shown.append(row)
    save("oric", "screen.hir", data, 240, 200, lambda x, y: colors[shown[y][x]])


if __name__ == "__main__":
    make_oric()
    make_adf()
    make_tim()
