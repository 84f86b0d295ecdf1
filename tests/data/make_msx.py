#!/usr/bin/env python3
"""Makes the MAG and screen-dump reader fixtures of tests/data/msx.

Every file is hand-made: the flag bits, flag bytes and pixel words are
written out below as the format's description gives them, and the expected
picture is worked out from those decisions (which unit each flag copies)
and the palette, not by decoding the file. The PNG is written by netpbm's
pnmtopng.

Run from anywhere: python3 tests/data/make_msx.py
"""
import os
import struct
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "msx")


def le16(v):
    return struct.pack("<H", v)


def le32(v):
    return struct.pack("<I", v)


def mag(machine, text, code, flag, mode, x0, y0, x1, y1, palette, flag_a, flag_b, pixels):
    """A MAG file: signature, machine, text part, 0x1A, header and regions."""
    head = b"MAKI02  " + machine + text + b"\x1a"
    flag_a_offset = 32 + len(palette)
    flag_b_offset = flag_a_offset + len(flag_a)
    pixel_offset = flag_b_offset + len(flag_b)
    header = bytes([0, code, flag, mode]) + le16(x0) + le16(y0) + le16(x1) + le16(y1)
    header += le32(flag_a_offset) + le32(flag_b_offset) + le32(len(flag_b))
    header += le32(pixel_offset) + le32(len(pixels))
    return head + header + palette + flag_a + flag_b + pixels


def write_png(name, rows):
    width, height = len(rows[0]), len(rows)
    ppm = b"P6\n%d %d\n255\n" % (width, height) + b"".join(bytes(c for px in row for c in px) for row in rows)
    png = subprocess.run(["pnmtopng"], input=ppm, stdout=subprocess.PIPE, check=True).stdout
    with open(os.path.join(OUT, name + ".png"), "wb") as f:
        f.write(png)


def screen5():
    """MSX Screen 5 (flag 0x54): 16 x 3 pixels, 4 units a line.

    Line 0: flags 0 0 0 0 (flag bytes equal to the zero line above: bits 0 0),
    pixels 0..15. Line 1: flags 4 4 4 4 (bits 1 1, flag B 44 44): a copy of
    line 0. Line 2: flags 0 1 0 0 (bits 1 1, flag B 01^44 = 45, 00^44 = 44):
    a new word, a copy of the unit to its left, two new words.
    """
    # Palette bytes G, R, B; the reader keeps their top 3 bits (V9938 levels).
    palette = b"".join(bytes([(i * 16 + 5) & 255, (255 - i * 16) & 255, (i * 37) & 255]) for i in range(16))
    flag_a = bytes([0b00111100])
    flag_b = bytes([0x44, 0x44, 0x45, 0x44])
    pixels = bytes([0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xFE, 0xDC, 0x10, 0x32, 0x54, 0x76])
    user = b" " + b"Fixture".ljust(18)
    data = mag(b"MSX2", user + b" hand-made", 3, 0x54, 0, 0, 0, 15, 2, palette, flag_a, flag_b, pixels)
    with open(os.path.join(OUT, "screen5.mag"), "wb") as f:
        f.write(data)

    levels = [round(v * 255 / 7) for v in range(8)]

    def color(i):
        g, r, b = palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]
        return (levels[r >> 5], levels[g >> 5], levels[b >> 5])

    line0 = list(range(16))
    line2 = [0xF, 0xE, 0xD, 0xC, 0xF, 0xE, 0xD, 0xC, 1, 0, 3, 2, 5, 4, 7, 6]
    write_png("screen5.mag", [[color(i) for i in line] for line in (line0, line0, line2)])


def pc98_256():
    """A 256-colour picture of another machine (code 0, screen mode 0x80):
    8 x 2 pixels, one byte a pixel, 4 units a line.

    Line 0: flags 0 0 2 2 (bits 0 1, flag B 22): two words, then copies of the
    units two to the left. Line 1: flags 5 5 5 5 (bits 1 1, flag B 55,
    55^22 = 77): each unit copies the unit up and to the left; for unit 0
    that lies before the picture and reads as zero.
    """
    palette = b"".join(bytes([i, 255 - i, i ^ 0x55]) for i in range(256))
    flag_a = bytes([0b01110000])
    flag_b = bytes([0x22, 0x55, 0x77])
    pixels = bytes([0x10, 0x20, 0x30, 0x40])
    data = mag(b"PC98", b" " + b"".ljust(18), 0, 0, 0x80, 0, 0, 7, 1, palette, flag_a, flag_b, pixels)
    with open(os.path.join(OUT, "pc98_256.mag"), "wb") as f:
        f.write(data)

    def color(i):
        return (palette[3 * i + 1], palette[3 * i], palette[3 * i + 2])

    line0 = [0x10, 0x20, 0x30, 0x40, 0x10, 0x20, 0x30, 0x40]
    line1 = [0x00, 0x00, 0x10, 0x20, 0x30, 0x40, 0x10, 0x20]
    write_png("pc98_256.mag", [[color(i) for i in line] for line in (line0, line1)])


def palette_variants():
    """A screen 5 dump (.sr5: the palette file beside it is read first) of
    256 x 212 in 16 colours, with a 256-byte palette file of eight blocks.

    Blocks 0, 2 and 5 are distinct, the others repeat block 0: three
    variants, "Variant 1", "Variant 3" and "Variant 6". The picture shows
    block 0. Palette entries are two bytes: red << 4 | blue, then green,
    3-bit levels shown as round(level x 255 / 7) (V9938).
    """
    width, height = 256, 212
    indexes = [[((x // 16) + (y // 16)) % 16 for x in range(width)] for y in range(height)]
    screen = bytes(indexes[y][x] << 4 | indexes[y][x + 1] for y in range(height) for x in range(0, width, 2))
    end = len(screen) - 1
    with open(os.path.join(OUT, "variants.sr5"), "wb") as f:
        f.write(bytes([0xFE, 0, 0, end & 255, end >> 8, 0, 0]) + screen)

    def block(shift):
        return [((i + shift) % 8, (i // 2 + shift) % 8, (7 - i + shift) % 8) for i in range(16)]

    blocks = [block(0), block(0), block(3), block(0), block(0), block(5), block(0), block(0)]
    with open(os.path.join(OUT, "variants.pl5"), "wb") as f:
        f.write(b"".join(bytes([r << 4 | b, g]) for blk in blocks for (r, g, b) in blk))

    levels = [round(v * 255 / 7) for v in range(8)]
    colors = [(levels[r], levels[g], levels[b]) for (r, g, b) in blocks[0]]
    write_png("variants.sr5", [[colors[i] for i in row] for row in indexes])


def main():
    os.makedirs(OUT, exist_ok=True)
    screen5()
    pc98_256()
    palette_variants()


if __name__ == "__main__":
    main()
