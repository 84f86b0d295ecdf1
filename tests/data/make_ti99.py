#!/usr/bin/env python3
"""Writes the TI-99/4A reader fixtures of tests/data/ti99/ and their expected
pictures (NAME.EXT.png), both worked out here from the formats' description:
the 128-byte TIFILES header, the bitmap-mode pattern and colour tables, the
multicolour table, F18A palette words 0x0RGB and the "Convert9918" colours
the readers choose by default. Needs Python 3 only.

Run from anywhere: python3 tests/data/make_ti99.py
"""
import os
import struct

from fixture_png import write_png

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ti99")

CONVERT9918 = [(0, 0, 0), (0, 0, 0), (32, 200, 64), (88, 216, 120), (80, 80, 232), (120, 112, 248),
               (208, 80, 72), (64, 232, 240), (248, 80, 80), (248, 120, 120), (208, 192, 80),
               (224, 200, 128), (32, 176, 56), (200, 88, 184), (200, 200, 200), (248, 248, 248)]


def tifiles(name, data):
    """A program image: the header (sectors big-endian, flags 1, end-of-file
    offset, the name blank-padded, 0xFFFF at 28) and the data padded to
    whole 256-byte sectors."""
    size = len(data)
    header = bytearray(128)
    header[0:8] = b"\x07TIFILES"
    header[8:10] = struct.pack(">H", (size + 255) // 256)
    header[10] = 0x01
    header[12] = size % 256
    header[16:26] = name.encode("ascii").ljust(10, b" ")[:10]
    header[28:30] = b"\xff\xff"
    padded = bytes(data) + bytes(-size % 256)
    return bytes(header) + padded


def save(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def offset(x, y):
    """The byte of the 8 x 1 cell of pixel (x, y), and of block (x, y) of the
    64-wide tables with x counted in pairs."""
    return (y // 8) * 256 + (x // 8) * 8 + y % 8


def nibble_offset(x, y):
    return (y // 8) * 256 + (x // 2) * 8 + y % 8


def nibble(table, x, y):
    b = table[nibble_offset(x, y)]
    return b >> 4 if x % 2 == 0 else b & 15


PATTERNS = bytes((i * 37 + (i >> 8)) & 0xFF for i in range(6144))
COLOURS = bytes(((i % 16) << 4) | ((i * 5 + 3) % 16) for i in range(6144))


def code_at(x, y, colours):
    o = offset(x, y)
    attr = colours[o] if colours is not None else 0x1F
    return attr >> 4 if (PATTERNS[o] >> (7 - x % 8)) & 1 else attr & 15


def bitmap_sets():
    # Pattern and colour file: the colour codes in the default palette.
    save("bitmap.tiap", tifiles("BITMAP_P", PATTERNS))
    save("bitmap.tiac", tifiles("BITMAP_C", COLOURS))
    write_png(os.path.join(OUT, "bitmap.tiap.png"), 256, 192,
              lambda x, y: CONVERT9918[code_at(x, y, COLOURS)])
    # The pattern file alone: black ink (code 1) on white paper (code 15).
    save("bw.tiap", tifiles("BW_P", PATTERNS))
    write_png(os.path.join(OUT, "bw.tiap.png"), 256, 192, lambda x, y: CONVERT9918[code_at(x, y, None)])

    # An F18A palette (32 bytes padded to a sector), companions in upper case.
    words = [(k << 8) | ((15 - k) << 4) | ((k * 7) % 16) for k in range(16)]
    save("f18a.tiap", tifiles("F18A_P", PATTERNS))
    save("F18A.TIAC", tifiles("F18A_C", COLOURS))
    save("F18A.TIAM", tifiles("F18A_M", b"".join(struct.pack(">H", w) for w in words)))

    def f18a(x, y):
        w = words[code_at(x, y, COLOURS)]
        return ((w >> 8) * 17, ((w >> 4) & 15) * 17, (w & 15) * 17)

    write_png(os.path.join(OUT, "f18a.tiap.png"), 256, 192, f18a)

    # One palette a line: word y x 16 + code.
    lines = [((y % 16) << 8) | (((y // 16) + code) % 16) << 4 | code for y in range(192) for code in range(16)]
    save("lines.tiap", tifiles("LINES_P", PATTERNS))
    save("lines.tiac", tifiles("LINES_C", COLOURS))
    save("lines.tiam", tifiles("LINES_M", b"".join(struct.pack(">H", w) for w in lines)))

    def per_line(x, y):
        w = lines[y * 16 + code_at(x, y, COLOURS)]
        return ((w >> 8) * 17, ((w >> 4) & 15) * 17, (w & 15) * 17)

    write_png(os.path.join(OUT, "lines.tiap.png"), 256, 192, per_line)


def to_linear(c):
    f = c / 255
    return f / 12.92 if f <= 0.04045 else ((f + 0.055) / 1.055) ** 2.4


def to_byte(v):
    e = 12.92 * v if v <= 0.0031308 else 1.055 * v ** 0.4166666666666667 - 0.055
    return min(255, max(0, round(e * 255)))


def mix(a, b):
    """The two colours shown in turn: the linear-light average."""
    return tuple(to_byte((to_linear(p) + to_linear(q)) / 2) for p, q in zip(a, b))


def multicolour_sets():
    frame1 = bytes((i * 29 + 7) & 0xFF for i in range(1536))
    frame2 = bytes((i * 11 + (i >> 4)) & 0xFF for i in range(1536))
    save("multi.tiap", tifiles("MULTI_P", frame1))
    write_png(os.path.join(OUT, "multi.tiap.png"), 64, 48, lambda x, y: CONVERT9918[nibble(frame1, x, y)])
    save("dual.tiap", tifiles("DUAL_P", frame1))
    save("dual.tiac", tifiles("DUAL_C", frame2))
    write_png(os.path.join(OUT, "dual.tiap.png"), 64, 48,
              lambda x, y: mix(CONVERT9918[nibble(frame1, x, y)], CONVERT9918[nibble(frame2, x, y)]))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    bitmap_sets()
    multicolour_sets()
