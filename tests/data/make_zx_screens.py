#!/usr/bin/env python3
"""Hand-made reader fixtures of ZX screens that only this script writes:
Timex hi-res screens with three video mode bytes (and one of them again
under the ElementZX name ".thr"), a tricolour file read under both of its
extensions, and a two-frame hi-res file whose frames name different colours.

Each native file is laid out from a pixel pattern as its format describes
it; the expected picture (NAME.EXT.png) is computed here from the same
pattern and the colours the format names, and written through netpbm's
pnmtopng. Nothing is read back from the native files.

    python3 tests/data/make_zx_screens.py
"""
import os
import subprocess

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "zx")


def line_offset(y):
    """Offset of pixel line y in a ZX bitmap (interleaved thirds)."""
    return ((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2)


def full_colour(n):
    """ZX colour number 0..7 at full intensity: bit 0 blue, bit 1 red, bit 2 green."""
    return (255 if n & 2 else 0, 255 if n & 4 else 0, 255 if n & 1 else 0)


def to_linear(v):
    c = v / 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def to_srgb(v):
    c = v * 12.92 if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055
    return int(c * 255 + 0.5)


def mix(a, b):
    """The colour two alternating colours show: their average in linear light."""
    return tuple(to_srgb((to_linear(x) + to_linear(y)) / 2) for x, y in zip(a, b))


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


def hires_bytes(bit_at, mode):
    """A 12289-byte hi-res screen: even byte columns, odd byte columns, mode byte."""
    data = bytearray(12289)
    for y in range(192):
        for x in range(512):
            if bit_at(x, y):
                column = x >> 3
                data[(column & 1) * 6144 + line_offset(y) + (column >> 1)] |= 0x80 >> (x & 7)
    data[12288] = mode
    return data


def hires_pattern(x, y):
    # Diagonal stripes with a solid ink block at the top left and a lone
    # ink pixel at the bottom right.
    if x < 24 and y < 8:
        return True
    if (x, y) == (511, 191):
        return True
    return ((x + 2 * y) // 5) % 3 == 0


def frame2_pattern(x, y):
    return ((x // 7) + (y // 3)) % 2 == 0


def main():
    # Hi-res screens: bits 3-5 of the mode byte name the ink, the paper is 7 - ink.
    for name, mode in (("timex_hires_ink0.scr", 0x00), ("timex_hires_ink1.scr", 0x08),
                       ("timex_hires_ink7.scr", 0x38)):
        ink = (mode >> 3) & 7
        write(name, hires_bytes(hires_pattern, mode))
        write_png(name, 512, 192,
                  lambda x, y, ink=ink: full_colour(ink) if hires_pattern(x, y) else full_colour(7 - ink))
    # The same bytes as timex_hires_ink1.scr under the ElementZX extension.
    write("elementzx_hires.thr", hires_bytes(hires_pattern, 0x08))
    write_png("elementzx_hires.thr", 512, 192,
              lambda x, y: full_colour(1) if hires_pattern(x, y) else full_colour(6))

    # Two-frame hi-res: frame 1 blue ink on yellow (mode $08), frame 2 red
    # ink on cyan (mode $10); the picture shows the mix of both frames' colours.
    frame1 = hires_bytes(hires_pattern, 0x08)
    frame2 = hires_bytes(frame2_pattern, 0x10)
    write("timex_mixes.hgr", frame1 + frame2)

    def mixed(x, y):
        a = full_colour(1) if hires_pattern(x, y) else full_colour(6)
        b = full_colour(2) if frame2_pattern(x, y) else full_colour(5)
        return mix(a, b)

    write_png("timex_mixes.hgr", 512, 192, mixed)

    # Tricolour: three interleaved bitmaps. Read as ".rgb" the planes are
    # red, green and blue; read as ".3" blue, red and green.
    def plane_bit(p, x, y):
        return ((x >> (4 + p)) ^ (y >> (3 + p))) & 1 == 1

    tricolor = bytearray(18432)
    for p in range(3):
        for y in range(192):
            for x in range(256):
                if plane_bit(p, x, y):
                    tricolor[p * 6144 + line_offset(y) + (x >> 3)] |= 0x80 >> (x & 7)
    for name, channels in (("tricolor.rgb", (0, 1, 2)), ("tricolor.3", (2, 0, 1))):
        write(name, tricolor)

        def colour(x, y, channels=channels):
            rgb = [0, 0, 0]
            for p in range(3):
                if plane_bit(p, x, y):
                    rgb[channels[p]] = 255
            return tuple(rgb)

        write_png(name, 256, 192, colour)


if __name__ == "__main__":
    main()
