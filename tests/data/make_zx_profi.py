#!/usr/bin/env python3
"""Hand-made reader fixtures of Profi ".grf" pictures: a colour picture with
a header palette whose width is no multiple of 8, and a monochrome picture
whose lines are wider than its pixels.

Each file is laid out from a pixel pattern as the format describes it; the
expected picture (NAME.EXT.png) is computed here from the same pattern and
the colours the header names, and written through netpbm's pnmtopng.
Nothing is read back from the native files.

    python3 tests/data/make_zx_profi.py
"""
import os
import subprocess

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "zx")
L8 = (0, 36, 73, 109, 146, 182, 219, 255)
L4 = (0, 85, 170, 255)


def header(width, height, pixels_per_byte, stride, units, palette):
    out = bytearray(128)
    out[0:2] = width.to_bytes(2, "little")
    out[2:4] = height.to_bytes(2, "little")
    out[4] = pixels_per_byte
    out[6:8] = stride.to_bytes(2, "little")
    out[8] = units
    if palette is not None:
        out[9] = 0x13
        out[10:26] = bytes(palette)
    return out


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(bytes(data))


def write_png(name, width, height, colour_at):
    rows = bytearray()
    for y in range(height):
        for x in range(width):
            rows += bytes(colour_at(x, y))
    ppm = b"P6\n%d %d\n255\n" % (width, height) + bytes(rows)
    png = subprocess.run(["pnmtopng"], input=ppm, stdout=subprocess.PIPE, check=True).stdout
    with open(os.path.join(HERE, name + ".png"), "wb") as f:
        f.write(png)


def palette_colour(byte):
    """A header palette byte G3 R3 B2 as (red, green, blue)."""
    return (L8[(byte >> 2) & 7], L8[byte >> 5], L4[byte & 3])


def colour_fixture():
    # 37 x 5: five cells a line, the last one 5 pixels wide. Ink and paper
    # of cell c on line y run through all 16 colour numbers.
    width, height = 37, 5
    cells = (width + 7) // 8
    palette = [(n * 53 + 7) & 0xFF for n in range(16)]
    data = header(width, height, 4, cells * 2, 1, palette)

    def ink_paper(c, y):
        ink = (c * 3 + y * 5) % 16
        paper = (c * 7 + y * 3 + 1) % 16
        return ink, paper

    def bit(x, y):
        return ((x * x + 3 * y) % 5) < 2

    for y in range(height):
        for c in range(cells):
            pixels = 0
            for i in range(8):
                if bit(c * 8 + i, y):
                    pixels |= 0x80 >> i
            ink, paper = ink_paper(c, y)
            attr = (ink & 7) | ((paper & 7) << 3) | ((ink & 8) << 3) | ((paper >> 3) << 7)
            data += bytes((pixels, attr))
    write("profi_palette.grf", data)

    def colour_at(x, y):
        ink, paper = ink_paper(x // 8, y)
        return palette_colour(palette[ink if bit(x, y) else paper])

    write_png("profi_palette.grf", width, height, colour_at)


def mono_fixture():
    # 21 x 6 with lines of 4 bytes (one spare byte, 0xA5) and header length 0.
    width, height, stride = 21, 6, 4
    data = header(width, height, 8, stride, 0, None)

    def bit(x, y):
        return (x + y) % 3 == 0 or x == y

    for y in range(height):
        line = bytearray(stride)
        line[3] = 0xA5
        for x in range(width):
            if bit(x, y):
                line[x // 8] |= 0x80 >> (x % 8)
        data += line
    write("profi_mono.grf", data)
    write_png("profi_mono.grf", width, height, lambda x, y: (255, 255, 255) if bit(x, y) else (0, 0, 0))


colour_fixture()
mono_fixture()
