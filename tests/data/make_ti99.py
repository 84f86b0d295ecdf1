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


V9938_LEVELS = [0, 36, 73, 109, 146, 182, 219, 255]


def data_file(name, data, per_sector, record_length, exact=True):
    """A display/fixed data file: the header counts sectors, the end-of-file
    offset (0 when not exact), records per sector, the record length and the
    records (little-endian)."""
    size = len(data)
    sectors = (size + 255) // 256
    header = bytearray(128)
    header[0:8] = b"\x07TIFILES"
    header[8:10] = struct.pack(">H", sectors)
    header[10] = 0x00
    header[11] = per_sector
    header[12] = size % 256 if exact else 0
    header[13] = record_length
    records = (size + record_length - 1) // record_length
    header[14:16] = struct.pack("<H", records)
    header[16:26] = name.encode("ascii").ljust(10, b" ")[:10]
    return bytes(header) + bytes(data) + bytes(-size % 256)


def v9938_palette():
    """16 entries: red level i mod 8, green 7 - i mod 8, blue i div 2."""
    entries = [(i % 8, 7 - i % 8, i // 2) for i in range(16)]
    words = b"".join(bytes([(r << 4) | b, g]) for r, g, b in entries)
    colours = [(V9938_LEVELS[r], V9938_LEVELS[g], V9938_LEVELS[b]) for r, g, b in entries]
    return words, colours


def screen8(index):
    g, r, b = index >> 5, (index >> 2) & 7, index & 3
    return (V9938_LEVELS[r], V9938_LEVELS[g], [0, 73, 146, 255][b])


def geneve_pictures():
    words, colours = v9938_palette()
    # Graphics 6, 212 rows of three runs each.
    g6 = bytearray([5, 0xFA]) + words
    g6_rows = []
    for y in range(212):
        l1 = (y * 13) % 500 + 1
        l2 = (y * 7) % (511 - l1) + 1
        runs = [(y % 16, l1), ((y + 5) % 16, l2), ((y * 3 + 1) % 16, 512 - l1 - l2)]
        g6 += b"".join(struct.pack(">H", (c << 12) | n) for c, n in runs)
        g6_rows.append([c for c, n in runs for _ in range(n)])
    save("g6.MyArtG6FA", data_file("G6", g6, 2, 128))
    write_png(os.path.join(OUT, "g6.MyArtG6FA.png"), 512, 212, lambda x, y: colours[g6_rows[y][x]])

    # Graphics 7 interlaced, 424 rows: every fifth one colour (length byte
    # 0: 256 pixels), the others two runs.
    g7 = bytearray([0, 0x7E])
    g7_rows = []
    for y in range(424):
        a, b = (y * 3) & 255, (y * 11 + 5) & 255
        if y % 5 == 0:
            runs = [(a, 256)]
        else:
            l1 = (y * 37) % 255 + 1
            runs = [(a, l1), (b, 256 - l1)]
        g7 += b"".join(struct.pack(">H", (c << 8) | (n & 255)) for c, n in runs)
        g7_rows.append([c for c, n in runs for _ in range(n)])
    save("g7i.yapp", data_file("G7I", g7, 2, 128))
    write_png(os.path.join(OUT, "g7i.yapp.png"), 256, 424, lambda x, y: screen8(g7_rows[y][x]))

    # "FRACTALS!": the joined records hold "C", the palette at 2, the title
    # at 72 and from 255 the rows: odd rows start with the literal 0x8801
    # (pixel 8 and the high nibble of the next byte, its low nibble
    # skipped), even rows with an even group of four nibbles; then runs.
    records = bytearray(b"C\x00") + words + bytes(38)
    records += b"Julia set, 512 x 212".ljust(183, b" ")
    fractal_rows = []
    for y in range(212):
        if y % 2:
            code = struct.pack(">H", 0x8801) + bytes([((y % 16) << 4) | 0x0F])
            row = [8, y % 16]
        else:
            code = struct.pack(">H", 0x0804 | ((y % 7) << 12)) + bytes([0x12, 0x34])
            row = [y % 7, 1, 2, 3, 4]
        split = (y * 29) % 400 + 10
        for c, n in [((y + 1) % 16, split), ((y * 5) % 16, 512 - len(row) - split)]:
            code += struct.pack(">H", (c << 12) | n)
            row += [c] * n
        records += code
        fractal_rows.append(row)
    records += bytes(-len(records) % 255)
    sectors = b"".join(records[i:i + 255] + b"\x00" for i in range(0, len(records), 255))
    save("fractal.pic", data_file("FRACTAL", sectors, 1, 255, exact=False))
    write_png(os.path.join(OUT, "fractal.pic.png"), 512, 212, lambda x, y: colours[fractal_rows[y][x]])


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    bitmap_sets()
    multicolour_sets()
    geneve_pictures()
