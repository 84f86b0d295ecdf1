#!/usr/bin/env python3
"""Writes the BBC Micro reader fixtures of tests/data/bbc/ and their expected
pictures (NAME.EXT.png), both worked out here from the formats' descriptions:
screen memory in character rows (8 bytes a character, one per pixel line),
the bit orders of modes 1 and 2, the 4-byte palette of colour numbers (bit 0
red, bit 1 green, bit 2 blue), and the NuLA attribute file's entries (index
and red, then green and blue, levels times 17). Python 3 only.

Run from anywhere: python3 tests/data/make_bbc.py
"""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bbc")


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def save(name, data, width, pixel):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(bytes(data))
    write_png(os.path.join(OUT, name + ".png"), width, 256, pixel)


def physical(n):
    return bytes([255 if n & 1 else 0, 255 if n & 2 else 0, 255 if n & 4 else 0])


def address(columns, c, y):
    return ((y // 8) * columns + c) * 8 + y % 8


def make_mode2():
    """Mode 2, 160 x 256: pixel value (x + y) mod 16 stored, shown mod 8."""
    def value(x, y):
        return (x // 3 + y // 2) % 16

    screen = bytearray(20480)
    for y in range(256):
        for c in range(80):
            b = 0
            for l in range(2):
                v = value(2 * c + l, y)
                for bit, position in ((3, 7), (2, 5), (1, 3), (0, 1)):
                    if v >> bit & 1:
                        b |= 1 << (position - l)
            screen[address(80, c, y)] = b
    save("stripes.bb2", screen, 160, lambda x, y: physical(value(x, y) & 7))


def make_mode1_palette():
    """Mode 1 with its 4-byte palette in front: colours 4, 2, 6, 5."""
    inks = [4, 2, 6, 5]

    def pen(x, y):
        return (x * y // 7) % 4

    screen = bytearray(20480)
    for y in range(256):
        for c in range(80):
            b = 0
            for l in range(4):
                p = pen(4 * c + l, y)
                if p & 2:
                    b |= 1 << (7 - l)
                if p & 1:
                    b |= 1 << (3 - l)
            screen[address(80, c, y)] = b
    save("inks.bb1", bytes(inks) + screen, 320, lambda x, y: physical(inks[pen(x, y)]))


def make_nula_attr():
    """NuLA attribute mode 1, 240 x 256; entries stored out of index order."""
    order = [3, 0, 15, 7, 1, 2, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14]
    levels = {i: ((i * 5) % 16, (i * 7 + 3) % 16, (15 - i)) for i in range(16)}
    entries = bytearray()
    for i in order:
        r, g, b = levels[i]
        entries += bytes([(i << 4) | r, (g << 4) | b])

    def value(x, y):
        return (x // 3 * 5 + y) % 16 if x % 3 == 0 else ((x // 3 * 5 + y) % 16 & 12) | ((x + y) % 4)

    screen = bytearray(20480)
    for y in range(256):
        for c in range(80):
            attribute = value(3 * c, y) >> 2
            b = (attribute >> 1) << 4 | (attribute & 1)
            for l in range(3):
                p = value(3 * c + l, y) & 3
                if p & 2:
                    b |= 1 << (7 - l)
                if p & 1:
                    b |= 1 << (3 - l)
            screen[address(80, c, y)] = b

    def pixel(x, y):
        r, g, b = levels[value(x, y)]
        return bytes([r * 17, g * 17, b * 17])

    save("attr.nu1", entries + screen, 240, pixel)


def main():
    os.makedirs(OUT, exist_ok=True)
    make_mode2()
    make_mode1_palette()
    make_nula_attr()


if __name__ == "__main__":
    main()
