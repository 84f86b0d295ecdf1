#!/usr/bin/env python3
"""Writes the RISC OS sprite fixtures of tests/data/riscos/ and their
expected pictures (NAME.EXT.png), both worked out here from the sprite
file layout, never from a reader. Needs Python 3 only.

Run from anywhere: python3 tests/data/make_riscos.py
"""
import os
import struct

from fixture_png import write_png

HERE = os.path.dirname(os.path.abspath(__file__))

DESKTOP16 = [0xFFFFFF, 0xDDDDDD, 0xBBBBBB, 0x999999, 0x777777, 0x555555, 0x333333, 0x000000,
             0x004499, 0xEEEE00, 0x00CC00, 0xDD0000, 0xEEEEBB, 0x558800, 0xFFBB00, 0x00BBFF]


def rgb(value):
    return ((value >> 16) & 255, (value >> 8) & 255, value & 255)


def sprite_file(name, mode, width_words, rows, last_bit, palette, image):
    """palette: (r, g, b) entries; image: rows of width_words x 4 bytes."""
    image_offset = 44 + 8 * len(palette)
    header = struct.pack("<I12sIIIIIII", 0, name.encode("ascii"), width_words - 1, rows - 1, 0, last_bit,
                         image_offset, image_offset, mode)
    words = b"".join(struct.pack("<II", r << 8 | g << 16 | b << 24, 0) for r, g, b in palette)
    body = header + words + bytes(image)
    assert len(image) == 4 * width_words * rows
    return struct.pack("<III", 1, 16, 12 + len(body) + 4) + body


def save(name, data, width, height, pixel):
    os.makedirs(os.path.join(HERE, "riscos"), exist_ok=True)
    with open(os.path.join(HERE, "riscos", name), "wb") as f:
        f.write(data)
    write_png(os.path.join(HERE, "riscos", name + ".png"), width, height, pixel)


def make_mode12():
    # 16 colours, no palette: the desktop colours. 3 words, last bit 11:
    # (2 x 32 + 12) / 4 = 19 pixels, low nibble leftmost.
    width, rows = 19, 3
    index = [[(x + 5 * y) % 16 for x in range(width)] for y in range(rows)]
    image = bytearray()
    for y in range(rows):
        row = index[y] + [0] * (24 - width)
        image += bytes(row[2 * i] | row[2 * i + 1] << 4 for i in range(12))
    data = sprite_file(" desk ", 12, 3, rows, 11, [], image)
    save("mode12.acorn", data, width, rows, lambda x, y: rgb(DESKTOP16[index[y][x]]))


def make_palette256():
    # Mode 28 (256 colours) with a palette of its own: 5 x 2 pixels.
    palette = [((i * 7) & 255, (255 - i) & 255, (i * 3 + 1) & 255) for i in range(256)]
    index = [[(x * 41 + y * 97) & 255 for x in range(5)] for y in range(2)]
    image = bytearray()
    for y in range(2):
        image += bytes(index[y]) + bytes(3)
    data = sprite_file("pal", 28, 2, 2, 7, palette, image)
    save("palette256", data, 5, 2, lambda x, y: palette[index[y][x]])


def level(v, top):
    return (v * 255 + top // 2) // top


def make_rgb16():
    # Mode word of type 10 at 90 x 90 dpi: 16 bits, red 0-4, green 5-10,
    # blue 11-15. 3 x 2 pixels, last bit 15 of the second word.
    mode = 10 << 27 | 90 << 14 | 90 << 1 | 1
    values = [[(x * 9001 + y * 20011 + 7) & 0xFFFF for x in range(3)] for y in range(2)]
    image = bytearray()
    for y in range(2):
        image += b"".join(struct.pack("<H", v) for v in values[y]) + bytes(2)

    def pixel(x, y):
        v = values[y][x]
        return (level(v & 31, 31), level(v >> 5 & 63, 63), level(v >> 11 & 31, 31))

    data = sprite_file("rgb", mode, 2, 2, 15, [], image)
    save("rgb16.acorn", data, 3, 2, pixel)


make_mode12()
make_palette256()
make_rgb16()
