#!/usr/bin/env python3
"""Makes the ULAplus screen fixtures of this folder and their expected pictures.

ulaplus.scr (6976 bytes): bitmap, one attribute per 8 x 8 cell, 64-byte
colour table. timex-ulaplus.tcu (12352 bytes): bitmap, one attribute per
8 x 1 cell in the bitmap's line order, colour table. The expected pictures
(NAME.EXT.png) are decoded here from the format description under the
default kind "v1.1": code bits 7-5 green, 4-2 red, 1-0 blue (levels 0, 3,
5, 7), three-bit level v -> (v << 5 | v << 2 | v >> 1) & 255; attribute bits
6-7 the table, 0-2 the ink (table entry 16 c + ink), 3-5 the paper (entry
16 c + 8 + paper); a set bit shows the ink. Run from anywhere; writes
beside itself.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def line_offset(y):
    return ((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2)


def level(v):
    return ((v << 5) | (v << 2) | (v >> 1)) & 0xFF


def colour(code):
    return (level((code >> 2) & 7), level(code >> 5), level([0, 3, 5, 7][code & 3]))


def table():
    # Every code class: greens, reds and all four blues.
    return bytes((n * 37 + 11) & 0xFF for n in range(64))


def bitmap():
    return bytes((i * 7 + (i >> 5)) & 0xFF for i in range(6144))


def decode(data, attr_of, table_at):
    codes = data[table_at:table_at + 64]
    rows = []
    for y in range(192):
        row = bytearray()
        for c in range(32):
            offset = line_offset(y) | c
            a = data[attr_of(offset, y, c)]
            base = (a >> 6) * 16
            ink, paper = colour(codes[base + (a & 7)]), colour(codes[base + 8 + ((a >> 3) & 7)])
            b = data[offset]
            for bit in range(8):
                row += bytes(ink if b & (0x80 >> bit) else paper)
        rows.append(bytes(row))
    return rows


def write_png(path, rows):
    raw = b"".join(b"\x00" + r for r in rows)
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", 256, len(rows), 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    screen = bitmap() + bytes((i * 29 + 5) & 0xFF for i in range(768)) + table()
    assert len(screen) == 6976
    timex = bitmap() + bytes((i * 13 + (i >> 8)) & 0xFF for i in range(6144)) + table()
    assert len(timex) == 12352
    for name, data, attr_of, table_at in (
        ("ulaplus.scr", screen, lambda o, y, c: 6144 + (y // 8) * 32 + c, 6912),
        ("timex-ulaplus.tcu", timex, lambda o, y, c: 6144 + o, 12288),
    ):
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
        write_png(os.path.join(HERE, name + ".png"), decode(data, attr_of, table_at))


if __name__ == "__main__":
    main()
