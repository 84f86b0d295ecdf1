#!/usr/bin/env python3
"""Writes the Sega Master System reader fixtures of tests/data/sms/ and
their expected pictures (NAME.EXT.png): a video state laid out as the
formats describe it (tiles of four bit planes, a name table, a sprite
table) and the picture worked out here from how the scene was built,
never from a reader. Needs Python 3 only.

Run from anywhere: python3 tests/data/make_sms.py
"""
import os
import struct

from fixture_png import write_png

HERE = os.path.dirname(os.path.abspath(__file__))

NAMES, SPRITES, PATTERNS = 0x3800, 0x3F00, 0x2000
REGISTERS = bytes([0x04, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x04] + [0] * 9)
# 32 distinct colour bytes: red bits 0-1, green 2-3, blue 4-5.
COLOR_RAM = bytes((i * 13 + 5) & 63 for i in range(32))


def tile_colour(tile, x, y):
    """Never 0: every pixel of a background tile is drawn."""
    return (x + 2 * y + 3 * tile) % 15 + 1


def sprite_colour(x, y):
    return 0 if (x + y) % 4 == 0 else (x * y) % 15 + 1


def put_tile(vram, at, colour):
    for k in range(8):
        for p in range(4):
            b = 0
            for l in range(8):
                b |= ((colour(l, k) >> p) & 1) << (7 - l)
            vram[at + k * 4 + p] = b


def build():
    vram = bytearray(16384)
    for t in (1, 2, 3):
        put_tile(vram, t * 32, lambda x, y, t=t: tile_colour(t, x, y))
    put_tile(vram, PATTERNS + 7 * 32, sprite_colour)
    # Rows 0..23: tile 1 + (row + column) mod 3, the sprite palette where
    # (row + column) mod 5 is 0; column 31 left empty (tile 0: not drawn).
    entries = {}
    for row in range(24):
        for col in range(31):
            entry = 1 + (row + col) % 3
            if (row + col) % 5 == 0:
                entry |= 0x800
            entries[(row, col)] = entry
            vram[NAMES + (row * 32 + col) * 2:NAMES + (row * 32 + col) * 2 + 2] = struct.pack("<H", entry)
    # One sprite at x 100, lines 50..57 (y byte 49), tile 7.
    vram[SPRITES] = 49
    vram[SPRITES + 1] = 0xD0
    vram[SPRITES + 128] = 100
    vram[SPRITES + 129] = 7

    def index(x, y):
        if 100 <= x < 108 and 50 <= y < 58 and sprite_colour(x - 100, y - 50):
            return sprite_colour(x - 100, y - 50) + 16
        entry = entries.get((y // 8, x // 8))
        if entry is None:
            return 0
        return tile_colour(entry & 0x1FF, x % 8, y % 8) + (16 if entry & 0x800 else 0)

    def pixel(x, y):
        c = COLOR_RAM[index(x, y)]
        return ((c & 3) * 85, (c >> 2 & 3) * 85, (c >> 4 & 3) * 85)

    return vram, pixel


def save(name, data, pixel):
    os.makedirs(os.path.join(HERE, "sms"), exist_ok=True)
    with open(os.path.join(HERE, "sms", name), "wb") as f:
        f.write(data)
    write_png(os.path.join(HERE, "sms", name + ".png"), 256, 192, pixel)


def main():
    vram, pixel = build()
    text = b"Tiles and a sprite\r\nhand-made\x1a"
    state = 9 + len(text)
    msbmp = b"MSBMP\x00" + bytes([9]) + struct.pack("<H", state) + text
    msbmp += REGISTERS + COLOR_RAM + bytes(32) + bytes(vram)
    save("scene.sbm", msbmp, pixel)

    # MEKA version 13: H = 11, R = H + 98.
    h, r = 11, 11 + 98
    meka = bytearray(b"MEKA\x1a\x0d\x00") + bytes(4) + bytes(52) + REGISTERS
    meka += bytes(r - len(meka)) + bytes(8192) + bytes(vram) + COLOR_RAM + bytes(64)
    assert meka[h + 52:h + 68] == REGISTERS and len(meka) == r + 24576 + 32 + 64
    save("scene.s13", bytes(meka), pixel)


main()
