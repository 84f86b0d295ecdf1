#!/usr/bin/env python3
"""Vector-06C reader fixtures, laid out as the formats describe them, with
their expected pictures (NAME.EXT.png) computed here from the pixel values
and the colour codes through the "Linear" palette (the readers' default),
never from the files:

  karandash.scr  Karandash screen: escapes A, B and C (C also with count 1,
                 for data bytes equal to an escape code), three patch lists
  plain.spr      Draw screen in literal and run groups, zero padding
  lines.spr      Draw screen with lines.pals beside it (two changes a line)
  small.rmb      REMBRANDT plane file, 128 x 100, padded to 256-byte blocks
  small.rbr      the same plane file under REMBRANDT's other extension

Run from anywhere: python3 tests/data/eastern/make_vector.py
"""

import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from fixture_png import write_png  # noqa: E402

LEVEL8 = [round(255 * k / 7) for k in range(8)]
LEVEL4 = [0, 85, 170, 255]

KARANDASH_CODES = [0x40, 0x80, 0x10, 0xD0, 0x06, 0x86, 0x16, 0x36,
                   0x00, 0xC5, 0x22, 0xC0, 0x02, 0x98, 0x52, 0xAD]


def rgb(code):
    return (LEVEL8[code & 7], LEVEL8[(code >> 3) & 7], LEVEL4[code >> 6])


def value(x, y):
    """The pixel value (0..15) of the test picture: checks of 16 x 16 and a
    diagonal line of 15."""
    if x == y:
        return 15
    return ((x // 16) ^ (y // 16)) & 15


def screen_bytes(pixel):
    """The 32 KB video memory: four planes (bits 3, 2, 1, 0 of the value),
    columns of 8 pixels of 256 bytes, bottom line first, leftmost pixel in
    bit 7."""
    mem = bytearray(32768)
    for y in range(256):
        for x in range(256):
            v = pixel(x, y)
            offset = (x // 8) * 256 + (255 - y)
            for plane in range(4):
                if (v >> (3 - plane)) & 1:
                    mem[plane * 8192 + offset] |= 0x80 >> (x % 8)
    return mem


def pack_spr(mem):
    """Groups in memory order, each read back from its last byte: a literal
    is its bytes and then their count (1..127), a run the byte and then
    128 + its length (3..127)."""
    out = bytearray()
    i = 0
    literal = bytearray()

    def flush_literal():
        while literal:
            part = literal[:127]
            del literal[:127]
            out.extend(part)
            out.append(len(part))

    while i < len(mem):
        j = i
        while j < len(mem) and mem[j] == mem[i] and j - i < 127:
            j += 1
        if j - i >= 3:
            flush_literal()
            out.extend((mem[i], 128 + j - i))
        else:
            literal.extend(mem[i:j])
        i = j
    flush_literal()
    return out


def write_spr(path, codes, mem):
    data = bytearray(codes) + b"\0\0" + pack_spr(mem)
    data.extend(b"\0" * (-len(data) % 128))
    with open(path, "wb") as f:
        f.write(data)


def make_karandash():
    escape_a, escape_b, escape_c, filler = 0xF1, 0xF2, 0xF3, 0xFF
    mem = screen_bytes(value)
    # Bytes equal to the escape codes (escape C with count 1), a pair of the
    # filler (escape A) and three equal bytes (escape B).
    mem[4000:4004] = bytes((0x11, escape_a, escape_c, 0x12))
    mem[6000:6004] = bytes((0x11, filler, filler, 0x12))
    mem[7000:7005] = bytes((0x11, 0x33, 0x33, 0x33, 0x12))
    # Read order: from screen offset 32767 down, each group as the reader
    # takes it (the code, then the bytes before it in the file).
    groups = []
    offset = 32767
    while offset >= 0:
        k = 1
        while offset - k >= 0 and mem[offset - k] == mem[offset] and k < 255:
            k += 1
        b = mem[offset]
        if k == 2 and b == filler:
            groups.append([escape_a])
        elif k == 3:
            groups.append([escape_b, b])
        elif k >= 4:
            groups.append([escape_c, k, b])
        elif b in (escape_a, escape_b, escape_c):
            k = 1
            groups.append([escape_c, 1, b])
        else:
            k = 1
            groups.append([b])
        offset -= k
    packed = bytes(byte for group in groups for byte in group)[::-1]
    patches = {escape_a: [0, 100], escape_b: [8192, 8193, 8194], escape_c: [32767]}
    header = bytearray(64)
    struct.pack_into("<HH", header, 0, 0x0100, len(packed) - 1)
    header[4] = filler
    header[5:16] = b"T.288-31-25"
    for n, code in enumerate((escape_a, escape_b, escape_c)):
        base = 16 + 16 * n
        header[base] = code
        header[base + 1] = len(patches[code])
        for i, o in enumerate(patches[code]):
            struct.pack_into("<H", header, base + 2 + 2 * i, o)
            mem[o] = code
    with open(os.path.join(HERE, "karandash.scr"), "wb") as f:
        f.write(header + packed)

    def shown(x, y):
        offset = (x // 8) * 256 + (255 - y)
        v = 0
        for plane in range(4):
            v |= ((mem[plane * 8192 + offset] >> (7 - x % 8)) & 1) << (3 - plane)
        return rgb(KARANDASH_CODES[v])

    write_png(os.path.join(HERE, "karandash.scr.png"), 256, 256, shown)


def make_plain_spr():
    codes = [0, 7, 56, 63, 192, 199, 248, 255, 9, 18, 73, 146, 100, 36, 164, 219]
    write_spr(os.path.join(HERE, "plain.spr"), codes, screen_bytes(value))
    write_png(os.path.join(HERE, "plain.spr.png"), 256, 256, lambda x, y: rgb(codes[value(x, y)]))


def make_lines_spr():
    codes = [0, 1, 2, 3, 4, 5, 6, 7, 8, 16, 24, 32, 64, 128, 192, 255]
    write_spr(os.path.join(HERE, "lines.spr"), codes, screen_bytes(value))
    pals = bytearray([2])
    rows = []
    current = list(codes)
    for y in range(256):
        if y >= 1:
            for slot, code in ((y % 16, (y * 7) & 0xFF), ((y * 3) % 16, 255 - y)):
                pals.extend((slot, code))
                current[slot] = code
        rows.append(list(current))
    with open(os.path.join(HERE, "lines.pals"), "wb") as f:
        f.write(pals)
    write_png(os.path.join(HERE, "lines.spr.png"), 256, 256, lambda x, y: rgb(rows[y][value(x, y)]))


def make_small_rmb(name):
    width, height = 128, 100
    codes = [255, 0, 7, 56, 192, 63, 199, 248, 18, 36, 73, 100, 146, 164, 200, 219]
    line_bytes = width // 8
    data = bytearray(codes[15 - i] for i in range(16)) + bytes((line_bytes, height, 15))
    for y in range(height):
        planes = [bytearray(line_bytes) for _ in range(4)]
        for x in range(width):
            v = value(x, y)
            for bit in range(4):
                if (v >> bit) & 1:
                    planes[bit][x // 8] |= 0x80 >> (x % 8)
        for plane in planes:
            data.extend(plane)
    data.extend(b"\0" * (-len(data) % 256))
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)
    write_png(os.path.join(HERE, name + ".png"), width, height, lambda x, y: rgb(codes[value(x, y)]))


def main():
    make_karandash()
    make_plain_spr()
    make_lines_spr()
    make_small_rmb("small.rmb")
    make_small_rmb("small.rbr")


if __name__ == "__main__":
    main()
