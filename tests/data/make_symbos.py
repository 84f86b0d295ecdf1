#!/usr/bin/env python3
"""Writes the SymbOS reader fixtures of tests/data/symbos/ and their
expected pictures (NAME.EXT.png), both worked out here from the ".sgx"
layout, never from a reader. Needs Python 3 only.

Run from anywhere: python3 tests/data/make_symbos.py
"""
import os
import struct

from fixture_png import write_png

HERE = os.path.dirname(os.path.abspath(__file__))

# Levels (R, G, B) 0..2 of the 16 table entries.
TABLE = [(2, 2, 1), (0, 0, 0), (2, 1, 0), (1, 0, 0), (0, 2, 2), (0, 0, 1), (1, 1, 2), (0, 0, 2),
         (2, 2, 2), (0, 1, 0), (0, 2, 0), (2, 0, 2), (2, 2, 0), (1, 1, 1), (2, 1, 1), (2, 0, 0)]


def linear_byte(v):
    s = 12.92 * v if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055
    return int(s * 255 + 0.5)


# "Linear" levels: linear light 0, 0.5 and 1.
LINEAR = [0, linear_byte(0.5), 255]
GRAYS = [0, 85, 170, 255]


def save(name, data, width, height, pixel):
    os.makedirs(os.path.join(HERE, "symbos"), exist_ok=True)
    with open(os.path.join(HERE, "symbos", name), "wb") as f:
        f.write(bytes(data))
    write_png(os.path.join(HERE, "symbos", name + ".png"), width, height, pixel)


def four_color_tile(indices):
    """A 4-colour tile of rows of gray indices: index 0 the high bit, 1 both,
    2 the low bit, 3 none."""
    h, w = len(indices), len(indices[0])
    per_row = (w + 3) // 4
    data = bytearray([per_row, w, h])
    for row in indices:
        out = [0] * per_row
        for x, v in enumerate(row):
            j = x % 4
            if v in (0, 1):
                out[x // 4] |= 0x80 >> j
            if v in (1, 2):
                out[x // 4] |= 0x08 >> j
        data += bytes(out)
    return data


def make_gray():
    # Band 1: tiles 5 and 3 pixels wide, 2 rows; band 2: one tile of 8 x 3.
    picture = [[(x + 2 * y) % 4 for x in range(8)] for y in range(5)]
    data = four_color_tile([r[0:5] for r in picture[0:2]])
    data += four_color_tile([r[5:8] for r in picture[0:2]])
    data += bytes([0xFF, 0, 0])
    data += four_color_tile([r[0:8] for r in picture[2:5]])
    data += bytes([0, 0, 0])

    def pixel(x, y):
        g = GRAYS[picture[y][x]]
        return (g, g, g)

    save("gray.sgx", data, 8, 5, pixel)


def rows16(indices):
    w = len(indices[0])
    per_row = (w + 1) // 2
    out = bytearray()
    for row in indices:
        padded = list(row) + [0] * (2 * per_row - w)
        out += bytes((padded[2 * i] << 4) | padded[2 * i + 1] for i in range(per_row))
    return per_row, out


def plain16(indices):
    per_row, body = rows16(indices)
    return struct.pack("<BBHHH", 64, 5, per_row, len(indices[0]), len(indices)) + body


class Bits:
    """ZX0 bit stream: a byte is reserved where its first bit is written."""

    def __init__(self):
        self.out = bytearray()
        self.mask = 0
        self.at = 0

    def bit(self, b):
        if self.mask == 0:
            self.at = len(self.out)
            self.out.append(0)
            self.mask = 128
        if b:
            self.out[self.at] |= self.mask
        self.mask >>= 1

    def gamma(self, value, invert=0):
        top = value.bit_length() - 1
        for i in range(top - 1, -1, -1):
            self.bit(0)
            self.bit(((value >> i) & 1) ^ invert)
        self.bit(1)


def compressed16(indices):
    """Literals for all but the last four bytes, then the end marker; the
    last four bytes are stored in front of the stream."""
    per_row, body = rows16(indices)
    s = Bits()
    s.gamma(len(body) - 4)
    s.out += body[:-4]
    s.bit(1)
    s.gamma(256, 1)
    block = bytes(body[-4:]) + bytes([0, 0]) + bytes(s.out)
    return struct.pack("<BBHHHH", 192, 5, per_row, len(indices[0]), len(indices), len(block)) + block


def make_color():
    # Band 1: tiles 3 and 5 pixels wide (odd widths), 2 rows; band 2: one
    # compressed tile of 8 x 2.
    picture = [[(x * 5 + y * 3) % 16 for x in range(8)] for y in range(4)]
    data = plain16([r[0:3] for r in picture[0:2]])
    data += plain16([r[3:8] for r in picture[0:2]])
    data += bytes([0xFF, 0, 0])
    data += compressed16([r[0:8] for r in picture[2:4]])
    data += bytes([0, 0, 0])

    def pixel(x, y):
        return tuple(LINEAR[level] for level in TABLE[picture[y][x]])

    save("color.sgx", data, 8, 4, pixel)


make_gray()
make_color()
