#!/usr/bin/env python3
"""Writes the Corvette reader fixtures of tests/data/eastern/ and their
expected pictures (NAME.EXT.png), both worked out here from the format's
description, never from a reader. Needs Python 3 only.

- sparse.grf: "GRF1.0" and the packed planes of a 512 x 256 screen; the
  planes come in memory order (bits 0, 2, 1 of the colour number), rows of
  64 bytes, the leftmost pixel in bit 7; packed in 64-byte blocks into one
  bit stream, most significant bit first: kind 0 (64 plain bytes), 1 (one
  bit: 64 x 00 or FF), 2 (one byte 64 times) or 3 (a base byte, then per
  byte 0 for the base or 1 and the byte), chosen by the most frequent byte
  (lowest on ties): 64 times kind 1 or 2, 10..63 times kind 3, else kind 0.
  The picture is mostly flat, so that the file stays small (every cut of
  it is opened by the damage sweep), with one row each giving a block of
  kind 0, 2 and 3.
- stripes.pic: the planes of a richer picture, unpacked (49152 bytes).
- small.win: "WIN1.0", width - 1 (16 bits), height - 1 (8 bits), then the
  planes of bits 0, 1 and 2 of a 21 x 7 picture (3 bytes a row).

Colour number v shows palette "Linear" entry v: bit 1 red, bit 2 green,
bit 0 blue, each 0 or 188.

Run from anywhere: python3 tests/data/eastern/make_corvette.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from fixture_png import write_png  # noqa: E402


def color(v):
    return [188 if v & 2 else 0, 188 if v & 4 else 0, 188 if v & 1 else 0]


def planes_of(width, height, value, order):
    row = (width + 7) // 8
    planes = [bytearray(row * height) for _ in range(3)]
    for y in range(height):
        for x in range(width):
            v = value(x, y)
            for p, bit in enumerate(order):
                if v & bit:
                    planes[p][y * row + x // 8] |= 0x80 >> (x % 8)
    return planes


class Bits:
    def __init__(self):
        self.out = bytearray()
        self.byte = 0
        self.mask = 0x80

    def put(self, value, count):
        for i in range(count - 1, -1, -1):
            if (value >> i) & 1:
                self.byte |= self.mask
            self.mask >>= 1
            if not self.mask:
                self.out.append(self.byte)
                self.byte, self.mask = 0, 0x80

    def done(self):
        if self.mask != 0x80:
            self.out.append(self.byte)
        return bytes(self.out)


def pack(buffer):
    bits = Bits()
    for start in range(0, len(buffer), 64):
        block = buffer[start:start + 64]
        counts = [block.count(v) for v in range(256)]
        base = counts.index(max(counts))
        if counts[base] == 64:
            if base in (0, 255):
                bits.put(1, 3)
                bits.put(1 if base else 0, 1)
            else:
                bits.put(2, 3)
                bits.put(base, 8)
        elif counts[base] >= 10:
            bits.put(3, 3)
            bits.put(base, 8)
            for b in block:
                if b == base:
                    bits.put(0, 1)
                else:
                    bits.put(1, 1)
                    bits.put(b, 8)
        else:
            bits.put(0, 3)
            for b in block:
                bits.put(b, 8)
    return bits.done()


def stripes(x, y):
    # Flat areas (kinds 1 and 2), stripes over a base (kind 3), noise (kind 0).
    if y < 64:
        return (y // 8) % 8
    if y < 128:
        return 5 if (x % 13) else (x // 13) % 8
    if y < 192:
        return ((x * 2654435761 ^ y * 40503) >> 13) % 8
    if y < 224:
        return 3 if x % 2 else 0
    return 7 if x < 256 else 2


def sparse(x, y):
    if y == 0:
        return ((x * 2654435761) >> 13) % 2  # noise in bit 0 only: kind 0
    if y == 1:
        return x % 2  # bytes 55 in the bit 0 plane: kind 2
    if y == 2:
        return 1 if x % 41 == 0 else 0  # a few bytes off a base: kind 3
    if y == 3:
        return 6 if x < 256 else 0  # half 00, half FF: kind 3, base 00
    return 7 if y >= 200 else 0


def small(x, y):
    return (x + 2 * y) % 8


def save(name, data, width, height, value):
    path = os.path.join(HERE, name)
    with open(path, "wb") as f:
        f.write(data)
    write_png(path + ".png", width, height, lambda x, y: color(value(x, y)))


def main():
    memory = b"".join(planes_of(512, 256, stripes, (1, 4, 2)))
    save("stripes.pic", memory, 512, 256, stripes)
    sparse_memory = b"".join(planes_of(512, 256, sparse, (1, 4, 2)))
    save("sparse.grf", b"GRF1.0" + pack(sparse_memory), 512, 256, sparse)
    win = b"WIN1.0" + bytes([20, 0, 6]) + b"".join(planes_of(21, 7, small, (1, 2, 4)))
    save("small.win", win, 21, 7, small)


main()
