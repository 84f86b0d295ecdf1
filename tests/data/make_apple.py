#!/usr/bin/env python3
"""Writes the Apple II, Apple IIGS and MacPaint reader fixtures of
tests/data/apple/ and their expected pictures (NAME.EXT.png), both worked out
here from the formats' descriptions: the high-resolution row interleave, the
colour rules of the HR and DHR screens, IIGS colour words (4-bit levels times
17), PackBytes, Apple Preferred Format blocks, PackBits and the MacBinary II
header. Needs Python 3 only; with netpbm installed it also checks the MacPaint
files against macptopbm.

Run from anywhere: python3 tests/data/make_apple.py
"""
import os
import shutil
import struct
import subprocess

from fixture_png import write_png

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "apple")

# The 16 colours of the "Wikipedia NTSC" Apple II palette (the readers'
# default palette type), by colour number.
WIKIPEDIA = [0x000000, 0x722640, 0x40337F, 0xE434FE, 0x0E5940, 0x808080, 0x1B9AFE, 0xBFB3FF,
             0x404C00, 0xE46501, 0x808080, 0xF1A6BF, 0x1BCB01, 0xBFCC80, 0x8DD9BF, 0xFFFFFF]


def rgb(value):
    return bytes([(value >> 16) & 255, (value >> 8) & 255, value & 255])


def save(name, data, width, height, pixel):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(bytes(data))
    write_png(os.path.join(OUT, name + ".png"), width, height, pixel)


def hires_row(y):
    return (y % 8) * 1024 + ((y // 8) % 8) * 128 + (y // 64) * 40


# --- 8-bit screens --------------------------------------------------------

def make_lr():
    """40 x 48: byte j of row r holds pixel (j, 2r) low and (j, 2r + 1) high."""
    def colour(x, y):
        return (x + 3 * y) % 16
    data = bytearray(960)
    for r in range(24):
        for j in range(40):
            data[r * 40 + j] = colour(j, 2 * r) | colour(j, 2 * r + 1) << 4
    save("lr.slo", data, 40, 48, lambda x, y: rgb(WIKIPEDIA[colour(x, y)]))


def hr_colour_pixels(row):
    """The 280 colour numbers of a 40-byte row: dot pairs across byte pairs,
    each half of a pair in its own byte's hue set."""
    table = [0, 3, 12, 15, 0, 6, 9, 15]
    out = []
    for g in range(20):
        a, b = row[2 * g], row[2 * g + 1]
        c = (a & 0x7F) | (b & 0x7F) << 7
        ha, hb = (4 if a & 0x80 else 0), (4 if b & 0x80 else 0)
        for k in range(7):
            dots = (c >> (2 * k)) & 3
            out.append(table[(ha if k <= 3 else hb) + dots])
            out.append(table[(ha if k <= 2 else hb) + dots])
    return out


def make_hr():
    """A colour screen (bit 7 set in some bytes) and a black and white one
    (no bit 7 on screen, junk in the holes between rows)."""
    colour = bytearray(8192)
    mono = bytearray(8192)
    for y in range(192):
        for i in range(40):
            colour[hires_row(y) + i] = (y * 7 + i * 13) & 0xFF
            mono[hires_row(y) + i] = (y * 5 + i * 3) & 0x7F
    for at in range(8192):
        if at % 128 >= 120:
            mono[at] = 0xFF
    rows = [hr_colour_pixels(colour[hires_row(y):hires_row(y) + 40]) for y in range(192)]
    save("hr_colour.hgr", colour, 280, 192, lambda x, y: rgb(WIKIPEDIA[rows[y][x]]))
    save("hr_mono.hgr", mono, 280, 192,
         lambda x, y: rgb(0xFFFFFF if (mono[hires_row(y) + x // 7] >> (x % 7)) & 1 else 0))


def dhr_dots(data, y, g):
    row = hires_row(y) + 2 * g
    aux, main = data[0:8192], data[8192:16384]
    return ((aux[row] & 0x7F) | (main[row] & 0x7F) << 7 | (aux[row + 1] & 0x7F) << 14 |
            (main[row + 1] & 0x7F) << 21)


def make_dlr():
    """80 x 48: two halves laid out as LR; a byte of the first half gives
    column 2j + 1, the byte at the same place in the second half column 2j."""
    def colour(x, y):
        return (x * 5 + y * 3 + x * y // 7) % 16
    data = bytearray(1920)
    for r in range(24):
        for j in range(40):
            data[r * 40 + j] = colour(2 * j + 1, 2 * r) | colour(2 * j + 1, 2 * r + 1) << 4
            data[960 + r * 40 + j] = colour(2 * j, 2 * r) | colour(2 * j, 2 * r + 1) << 4
    save("pattern.dlo", data, 80, 48, lambda x, y: rgb(WIKIPEDIA[colour(x, y)]))


def make_dhr_colour():
    """A 16384-byte screen named ".dhgr", read in colour: 28 dots of four
    bytes (aux, main, aux, main) give 7 pixels of four dots each, the four
    dots rotated left by one bit to make the colour number."""
    data = bytearray(16384)
    for y in range(192):
        for i in range(40):
            data[hires_row(y) + i] = (y * 13 + i * 7 + (i >> 2)) & 0xFF
            data[8192 + hires_row(y) + i] = (y * 5 + i * 19 + 3) & 0xFF
    rotate = [0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15]
    save("colour.dhgr", data, 140, 192,
         lambda x, y: rgb(WIKIPEDIA[rotate[(dhr_dots(data, y, x // 7) >> (4 * (x % 7))) & 15]]))


def make_dhr():
    """A 16384-byte screen named ".dhr": the black and white reader's name."""
    data = bytearray(16384)
    for y in range(192):
        for i in range(40):
            data[hires_row(y) + i] = (y * 11 + i * 5) & 0xFF
            data[8192 + hires_row(y) + i] = (y * 3 + i * 17 + 1) & 0xFF
    save("dhr_mono.dhr", data, 560, 192,
         lambda x, y: rgb(0xFFFFFF if (dhr_dots(data, y, x // 28) >> (x % 28)) & 1 else 0))


# --- Apple IIGS -----------------------------------------------------------

def iigs(word):
    """A colour word 0x0RGB: each 4-bit level times 17."""
    return bytes([((word >> 8) & 15) * 17, ((word >> 4) & 15) * 17, (word & 15) * 17])


def words(values):
    return b"".join(struct.pack("<H", v) for v in values)


def pack_bytes(data):
    """PackBytes: runs of 3 or more equal bytes as flag 0x40 + n - 1 (up to
    64), everything else as literal runs of at most 64 bytes (flag n - 1)."""
    out, literal, i = bytearray(), bytearray(), 0

    def flush():
        for k in range(0, len(literal), 64):
            part = literal[k:k + 64]
            out.append(len(part) - 1)
            out.extend(part)
        literal.clear()

    while i < len(data):
        n = 1
        while i + n < len(data) and data[i + n] == data[i] and n < 64:
            n += 1
        if n >= 3:
            flush()
            out.extend([0x40 + n - 1, data[i]])
        else:
            literal.extend(data[i:i + n])
        i += n
    flush()
    return bytes(out)


def nibble_rows(height, entry):
    """Rows of 160 bytes, two pixels a byte, high nibble left."""
    data = bytearray()
    for y in range(height):
        for i in range(160):
            data.append(entry(2 * i, y) << 4 | entry(2 * i + 1, y))
    return data


def make_3201():
    """200 reversed tables of 16 distinct colours each (3200 in all: a 24-bit
    picture), then the packed pixels."""
    def colour(y, i):
        return 16 * y + i

    def entry(x, y):
        return (x // 3 + y) % 16
    tables = b"".join(words([colour(y, 15 - i) for i in range(16)]) for y in range(200))
    data = bytes([0xC1, 0xD0, 0xD0, 0x00]) + tables + pack_bytes(nibble_rows(200, entry))
    save("many.3201", data, 320, 200, lambda x, y: iigs(colour(y, entry(x, y))))


def make_3200():
    """A packed 32 KB screen dump: pixels, one control byte per row (its low
    nibble the row's table, 0 or 9; junk in the high nibble), 56 spare
    bytes, 16 tables. The two tables hold the same 16 colours in other
    orders, so the picture has 16 colours."""
    colours = [0x000, 0xF00, 0x0F0, 0x00F, 0xFF0, 0x0FF, 0xF0F, 0xFFF,
               0x800, 0x080, 0x008, 0x888, 0x444, 0xC84, 0x48C, 0x8C4]
    tables = [[0x123] * 16 for _ in range(16)]
    tables[0] = colours
    tables[9] = colours[8:] + colours[:8]

    def table(y):
        return 9 if (y // 3) % 2 else 0

    def entry(x, y):
        return (x // 7 + y // 2) % 16
    dump = nibble_rows(200, entry) + bytes(table(y) | ((y * 16) & 0xF0) for y in range(200)) + bytes(56)
    dump += b"".join(words(t) for t in tables)
    assert len(dump) == 32768
    save("dump.3200", pack_bytes(dump), 320, 200, lambda x, y: iigs(tables[table(y)][entry(x, y)]))


def make_sh3():
    """38400 bytes: the pixels, then 200 tables in reverse order (the word at
    table offset 30 is colour 0); 160 colours in all."""
    def colour(y, i):
        return ((y // 20) << 8) | (i << 4) | ((y // 20 + i) % 16)

    def entry(x, y):
        return (x // 4 + y * 3) % 16
    tables = b"".join(words([colour(y, 15 - i) for i in range(16)]) for y in range(200))
    save("rows.sh3", nibble_rows(200, entry) + tables, 320, 200, lambda x, y: iigs(colour(y, entry(x, y))))


def make_pnt():
    """Paintworks: one colour table, 514 more header bytes, 396 packed rows."""
    table = [0x0F00 + 0x0011 * i for i in range(16)]

    def entry(x, y):
        return 0 if (x // 20 + y // 33) % 2 else (x + y) % 16
    data = words(table) + bytes(514) + pack_bytes(nibble_rows(396, entry))
    save("tall.pnt", data, 320, 396, lambda x, y: iigs(table[entry(x, y)]))


def block(name, payload):
    return struct.pack("<IB", 4 + 1 + len(name) + len(payload), len(name)) + name + payload


def make_apf():
    """A 320-mode file: two tables chosen per line by the line mode, a NOTE;
    a 640-mode file of width 50 with MULTIPAL tables (one per line)."""
    tables = [[0x0000 + 0x0111 * i for i in range(16)], [0x0F00 + 0x0010 * i for i in range(16)]]
    width, height = 37, 24

    def entry(x, y):
        return (x + 2 * y) % 16

    lines = []
    for y in range(height):
        row = bytearray()
        for i in range((width + 1) // 2):
            left, right = entry(2 * i, y), (entry(2 * i + 1, y) if 2 * i + 1 < width else 0)
            row.append(left << 4 | right)
        lines.append(pack_bytes(row))
    main = struct.pack("<HHH", 0, width, len(tables)) + b"".join(words(t) for t in tables)
    main += struct.pack("<H", height) + b"".join(struct.pack("<HH", len(p), y % 2) for y, p in enumerate(lines))
    main += b"".join(lines)
    note = b"  Fixture note  "
    data = block(b"MAIN", main) + block(b"NOTE", struct.pack("<H", len(note)) + note)
    save("note.shr", data, width, height, lambda x, y: iigs(tables[y % 2][entry(x, y)]))

    # 640 mode: bits 7-6, 5-4, 3-2, 1-0 of a byte take entries 8 + v, 12 + v, v, 4 + v.
    width, height = 50, 6
    multipal = [[(y << 8) | (i << 4) | (15 - i) for i in range(16)] for y in range(height)]

    def value(x, y):
        return (x * 3 + y) % 4

    base = [8, 12, 0, 4]
    lines = []
    for y in range(height):
        row = bytearray()
        for i in range((width + 3) // 4):
            b = 0
            for k in range(4):
                x = 4 * i + k
                b |= (value(x, y) if x < width else 0) << (6 - 2 * k)
            row.append(b)
        lines.append(pack_bytes(row))
    main = struct.pack("<HHH", 0x80, width, 1) + words([0] * 16)
    main += struct.pack("<H", height) + b"".join(struct.pack("<HH", len(p), 0x80) for p in lines)
    main += b"".join(lines)
    pal = struct.pack("<H", height) + b"".join(words(t) for t in multipal)
    data = block(b"MAIN", main) + block(b"MULTIPAL", pal)
    save("wide.32k", data, width, height, lambda x, y: iigs(multipal[y][base[x % 4] + value(x, y)]))


# --- MacPaint -------------------------------------------------------------

def pack_bits(row):
    """PackBits of one row: repeats of 2 or more as 257 - n, literals as n - 1."""
    out, i = bytearray(), 0
    while i < len(row):
        n = 1
        while i + n < len(row) and row[i + n] == row[i] and n < 128:
            n += 1
        if n >= 2:
            out.extend([257 - n, row[i]])
            i += n
        else:
            start = i
            while i < len(row) and (i + 1 >= len(row) or row[i + 1] != row[i]) and i - start < 128:
                i += 1
            out.append(i - start - 1)
            out.extend(row[start:i])
    return bytes(out)


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    return crc


def make_macpaint():
    """A pattern of circles and stripes, packed row by row, behind a MacBinary
    II header (CRC-16, polynomial 0x1021, initial 0); set bits are black."""
    def black(x, y):
        return ((x - 288) ** 2 + (y - 360) ** 2) // 900 % 2 == 0 or (x // 48 + y // 48) % 5 == 0

    rows = []
    for y in range(720):
        row = bytearray(72)
        for x in range(576):
            if black(x, y):
                row[x // 8] |= 0x80 >> (x % 8)
        rows.append(row)
    body = bytes(512) + b"".join(pack_bits(r) for r in rows)
    header = bytearray(128)
    name = b"Circles"
    header[1] = len(name)
    header[2:2 + len(name)] = name
    header[65:73] = b"PNTGMPNT"
    header[83:87] = struct.pack(">I", len(body))
    header[122] = 129
    header[123] = 129
    header[124:126] = struct.pack(">H", crc16(header[:124]))
    data = bytes(header) + body
    save("circles.mac", data, 576, 720, lambda x, y: rgb(0 if black(x, y) else 0xFFFFFF))
    check_with_netpbm("circles.mac", 128, black)


def check_with_netpbm(name, skip, black):
    """macptopbm, an independent MacPaint reader, must see the same picture."""
    if not shutil.which("macptopbm"):
        print("macptopbm not found: MacPaint fixture not checked")
        return
    out = subprocess.run(["macptopbm", "-extraskip", str(skip), os.path.join(OUT, name)],
                         check=True, capture_output=True).stdout
    header, rest = out.split(b"\n", 1)
    size, pixels = rest.split(b"\n", 1)
    assert header == b"P4" and size == b"576 720", (header, size)
    for y in range(720):
        for x in range(576):
            bit = (pixels[y * 72 + x // 8] >> (7 - x % 8)) & 1
            assert bool(bit) == black(x, y), (name, x, y)
    print(name, "matches macptopbm")


def main():
    os.makedirs(OUT, exist_ok=True)
    make_lr()
    make_hr()
    make_dhr()
    make_dlr()
    make_dhr_colour()
    make_3201()
    make_3200()
    make_sh3()
    make_pnt()
    make_apf()
    make_macpaint()


if __name__ == "__main__":
    main()
