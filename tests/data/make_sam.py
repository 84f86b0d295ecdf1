#!/usr/bin/env python3
"""Writes the SAM Coupé reader fixtures of tests/data/sam/ and their expected
pictures (NAME.EXT.png), both worked out here from the formats' description:
colour numbers by the bit rule, the screen layouts of modes 1 to 4, the
41-byte palette block and its line records. Needs Python 3 only.

Run from anywhere: python3 tests/data/make_sam.py
"""
import os

from fixture_png import write_png

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sam")
PENS = [0, 17, 34, 127]


def level(n, low, high):
    return round((4 * ((n >> high) & 1) + 2 * ((n >> low) & 1) + ((n >> 3) & 1)) * 255 / 7)


def sam_color(n):
    """Bits 0-2 blue, red, green low; bit 3 bright; bits 4-6 blue, red, green high."""
    return (level(n, 1, 5), level(n, 2, 6), level(n, 0, 4))


def save(name, data, width, height, pixel):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(bytes(data))
    write_png(os.path.join(OUT, name + ".png"), width, height, pixel)


def block(clut, pens=PENS, clut2=None):
    clut2 = clut if clut2 is None else clut2
    return bytes(clut) + bytes(pens) + bytes(clut2) + bytes(pens)


def records_bytes(records):
    return b"".join(bytes(r) for r in records) + b"\xff"


def running_cluts(clut, records, size):
    """The CLUT of every screen line: a record (line, entry, colour) takes
    effect on line + 1; records of one line apply in file order."""
    cluts, current = [], list(clut)
    for y in range(192):
        if y > 0:
            for line, entry, colour, _ in records:
                if line + 1 == y and entry < size:
                    current[entry] = colour
        cluts.append(list(current))
    return cluts


CLUT = [0, 17, 34, 51, 68, 85, 102, 119, 8, 25, 42, 59, 76, 93, 110, 127]


# --- modes 1 and 2: pixels through attributes ---------------------------

def attr_entry(byte, attr, x):
    bright = 8 if attr & 0x40 else 0
    ink, paper = (attr & 7) + bright, ((attr >> 3) & 7) + bright
    return ink if (byte >> (7 - (x & 7))) & 1 else paper


def mode1_screen():
    data = bytearray(6912)
    for y in range(192):
        r, k = y // 8, y % 8
        for c in range(32):
            data[(r // 8) * 2048 + k * 256 + (r % 8) * 32 + c] = (y * 7 + c * 13) & 0xFF
    for r in range(24):
        for c in range(32):
            bright = 0x40 if (r + c) % 3 == 0 else 0
            data[6144 + r * 32 + c] = ((r + c) % 8) | (((r * 3 + c) % 8) << 3) | bright | ((c & 1) << 7)
    return data


def mode1_entry(data, x, y):
    r, c = y // 8, x // 8
    byte = data[(r // 8) * 2048 + (y % 8) * 256 + (r % 8) * 32 + c]
    return attr_entry(byte, data[6144 + r * 32 + c], x)


def mode2_parts():
    pixels, attrs = bytearray(6144), bytearray(6144)
    for y in range(192):
        for c in range(32):
            pixels[y * 32 + c] = (y * 11 + c * 5) & 0xFF
            bright = 0x40 if (y // 4 + c) % 2 == 0 else 0
            attrs[y * 32 + c] = ((y + c) % 8) | (((y // 8 + 2 * c) % 8) << 3) | bright | ((y & 1) << 7)
    return pixels, attrs


def mode2_entry(pixels, attrs, x, y):
    i = y * 32 + x // 8
    return attr_entry(pixels[i], attrs[i], x)


# Line records: a single change, then two changes of one entry on one line
# (the later wins), and a change near the bottom.
RECORDS = [(9, 3, 100, 100), (49, 5, 20, 20), (49, 5, 90, 90), (189, 12, 123, 123)]


def main():
    os.makedirs(OUT, exist_ok=True)

    screen1 = mode1_screen()
    pixel1 = lambda x, y: sam_color(CLUT[mode1_entry(screen1, x, y)])
    save("mode1.ss1", screen1 + block(CLUT) + b"\xff", 256, 192, pixel1)
    save("mode1.ssx", screen1 + bytes(CLUT), 256, 192, pixel1)
    cluts = running_cluts(CLUT, RECORDS, 16)
    save("mode1_lines.ss1", screen1 + block(CLUT) + records_bytes(RECORDS), 256, 192,
         lambda x, y: sam_color(cluts[y][mode1_entry(screen1, x, y)]))

    pixels2, attrs2 = mode2_parts()
    pixel2 = lambda x, y: sam_color(CLUT[mode2_entry(pixels2, attrs2, x, y)])
    ss2 = pixels2 + bytes(2048) + attrs2
    save("mode2.ss2", ss2 + block(CLUT) + b"\xff", 256, 192, pixel2)
    save("mode2.ssx", pixels2 + attrs2 + bytes(CLUT), 256, 192, pixel2)
    save("mode2_lines.ss2", ss2 + block(CLUT) + records_bytes(RECORDS), 256, 192,
         lambda x, y: sam_color(cluts[y][mode2_entry(pixels2, attrs2, x, y)]))

    # Mode 3: the screen file stores CLUT entries 1 and 2 exchanged; pixel
    # value v shows entry 0, 2, 1, 3.
    screen3 = bytes(((y * 3 + c * 7) ^ (c >> 2)) & 0xFF for y in range(192) for c in range(128))
    clut3 = [8, 34, 68, 127] + [0] * 12
    exchange = [0, 2, 1, 3]
    value3 = lambda x, y: (screen3[y * 128 + x // 4] >> (6 - 2 * (x % 4))) & 3
    save("mode3.ss3", screen3 + block(clut3, clut3[:4]) + b"\xff", 512, 192,
         lambda x, y: sam_color(clut3[exchange[value3(x, y)]]))
    # Mode 3 with a line table: the running CLUT has 4 entries, so the
    # record for entry 6 changes nothing.
    records3 = [(20, 1, 100, 0), (60, 6, 50, 0), (100, 3, 17, 0), (100, 3, 90, 0), (150, 0, 127, 0)]
    cluts3 = running_cluts(clut3[:4], records3, 4)
    save("mode3_lines.ss3", screen3 + block(clut3, clut3[:4]) + records_bytes(records3), 512, 192,
         lambda x, y: sam_color(cluts3[y][exchange[value3(x, y)]]))

    # Mode 4 with a line table: two pixels a byte, high nibble left.
    screen4 = bytes(((y + c) * 9 + (c >> 3)) & 0xFF for y in range(192) for c in range(128))
    nibble = lambda data, x, y: (data[y * 128 + x // 2] >> (0 if x & 1 else 4)) & 15
    cluts4 = running_cluts(CLUT, RECORDS, 16)
    save("mode4_lines.ss4", screen4 + block(CLUT) + records_bytes(RECORDS), 256, 192,
         lambda x, y: sam_color(cluts4[y][nibble(screen4, x, y)]))

    # Interlaced: the two CLUTs differ in entry 15 only.
    odd = bytes((y * 5 + c * 3) & 0xFF for y in range(192) for c in range(128))
    clut_b = CLUT[:15] + [96]
    save("pair.lce", screen4 + block(CLUT) + b"\xff" + odd + block(clut_b) + b"\xff", 256, 384,
         lambda x, y: sam_color((clut_b if y & 1 else CLUT)[nibble(odd if y & 1 else screen4, x, y // 2)]))

    # Raw: one colour number a byte; bit 7 is not part of the number.
    raw = bytes((x * 3 + y * 5) & 0xFF for y in range(192) for x in range(512))
    save("raw.ssx", raw, 512, 192, lambda x, y: sam_color(raw[y * 512 + x] & 127))


if __name__ == "__main__":
    main()
