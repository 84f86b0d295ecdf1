#!/usr/bin/env python3
"""Writes the Elektronika MS 0515, PMD 85 and Specialist reader fixtures of
tests/data/eastern/ and their expected pictures (NAME.EXT.png), both worked
out here from the formats' description:

- MS 0515 colour screen: 200 rows of 80 bytes, a pixel byte (leftmost pixel
  in bit 7, set = ink) and an attribute byte (ink bits 0-2, paper bits 3-5,
  bit 6 bright, bit 7 unused) per 8 x 1 cell; colour index bit 2 green,
  bit 1 red, bit 0 blue at level 188, or 255 when bright.
- PMD 85: 256 lines of 64 bytes, bytes 0..47 six pixels each (pixel 6 b + k
  in bit k) and the attribute in bits 6-7; a set pixel shows palette entry
  attribute + 1 (less 2 past the palette's end), a clear one black; ColorAce
  takes the colour of table T from the attributes of both lines of its cell.
- Specialist: 48 columns of 256 bytes (pixel (x, y) in bit 7 - x mod 8 of
  byte (x div 8) 256 + y), then a colour code per 8 x 1 cell in the same
  layout and the mode byte, or three line codes and the mode byte.

Needs Python 3 only. Run from anywhere:
python3 tests/data/eastern/make_ms0515_pmd85_specialist.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from fixture_png import write_png  # noqa: E402


def save(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(bytes(data))


def ms0515_color(i):
    on = 255 if i >= 8 else 188
    return (on if i & 2 else 0, on if i & 4 else 0, on if i & 1 else 0)


def ms0515_fixture():
    screen = bytearray(16000)
    ink = {}
    paper = {}
    for y in range(200):
        for cx in range(40):
            i, p, bright = (cx + y // 8) % 8, (cx // 3 + y // 5) % 8, (cx + y) % 3 == 0
            attr = i | (p << 3) | (0x40 if bright else 0) | (0x80 if (cx + y) % 5 == 0 else 0)
            screen[80 * y + 2 * cx] = (cx * 37 + y * 11) & 0xFF
            screen[80 * y + 2 * cx + 1] = attr
            ink[cx, y] = i + (8 if bright else 0)
            paper[cx, y] = p + (8 if bright else 0)
    save("ms0515_colour.scr", screen)

    def pixel(x, y):
        cx = x // 8
        bit = screen[80 * y + 2 * cx] >> (7 - x % 8) & 1
        return ms0515_color(ink[cx, y] if bit else paper[cx, y])

    write_png(os.path.join(HERE, "ms0515_colour.scr.png"), 320, 200, pixel)


PMD85_PALETTES = {
    "a": [(0, 0, 0), (0xFF, 0xFF, 0xFF), (0xBF, 0xBF, 0xBF)],
    "e": [(0, 0, 0), (0x50, 0xFF, 0x50), (0xFF, 0x50, 0x50), (0x50, 0x50, 0xFF), (0xFF, 0x50, 0xFF)],
}
COLORACE = [(0, 0, 0), (0x50, 0x50, 0xFF), (0xFF, 0x50, 0x50), (0xFF, 0x50, 0xFF),
            (0x50, 0xFF, 0x50), (0x50, 0xFF, 0xFF), (0xFF, 0xFF, 0x00), (0xFF, 0xFF, 0xFF)]
T = [[4, 6, 5, 7], [6, 2, 3, 3], [5, 3, 1, 3], [7, 3, 3, 3]]


def pmd85_screen():
    screen = bytearray(16384)
    for y in range(256):
        for b in range(48):
            attr = (b // 2 + y // 3) % 4
            bits = (b * 13 + y * 7) % 64
            screen[64 * y + b] = (attr << 6) | bits
    return screen


def pmd85_fixtures():
    screen = pmd85_screen()
    for letter, palette in PMD85_PALETTES.items():
        name = "pmd85_palette.85" + letter
        save(name, screen)

        def pixel(x, y, palette=palette):
            v = screen[64 * y + x // 6]
            if not v >> (x % 6) & 1:
                return palette[0]
            entry = (v >> 6) + 1
            if entry >= len(palette):
                entry -= 2
            return palette[entry]

        write_png(os.path.join(HERE, name + ".png"), 288, 256, pixel)
    save("pmd85_colorace.85h", screen)

    def ace(x, y):
        v = screen[64 * y + x // 6]
        if not v >> (x % 6) & 1:
            return COLORACE[0]
        other = screen[64 * (y ^ 1) + x // 6]
        return COLORACE[T[v >> 6][other >> 6]]

    write_png(os.path.join(HERE, "pmd85_colorace.85h.png"), 288, 256, ace)


FIVE = [(0xFF, 0xFF, 0xFF), (0xFF, 0, 0), (0, 0xFF, 0), (0, 0, 0xFF), (0, 0, 0)]
EIGHT = [(0xFF, 0xFF, 0xFF), (0xFF, 0xFF, 0), (0, 0xFF, 0xFF), (0, 0xFF, 0),
         (0xFF, 0, 0xFF), (0xFF, 0, 0), (0, 0, 0xFF), (0, 0, 0)]
SIXTEEN = [(0, 0, 0), (0, 0, 0xC0), (0, 0xC0, 0), (0, 0xC0, 0xC0), (0xC0, 0, 0), (0xC0, 0, 0xC0),
           (0xC0, 0xC0, 0), (0xC0, 0xC0, 0xC0), (0x80, 0x80, 0x80), (0x80, 0x80, 0xFF), (0x80, 0xFF, 0x80),
           (0x80, 0xFF, 0xFF), (0xFF, 0x80, 0x80), (0xFF, 0x80, 0xFF), (0xFF, 0xFF, 0x80), (0xFF, 0xFF, 0xFF)]
CODES5 = [0x00, 0x40, 0x80, 0xC0]
CODES8 = [0x00, 0x10, 0x80, 0x90, 0x40, 0x50, 0xC0, 0xD0]


def specialist_plane():
    return bytearray(((c * 29 + y * 3) ^ (y >> 2)) & 0xFF for c in range(48) for y in range(256))


def specialist_fixtures():
    plane = specialist_plane()

    def bit(x, y):
        return plane[(x // 8) * 256 + y] >> (7 - x % 8) & 1

    # Eight colours with the mode byte; paper black.
    codes8 = bytearray(CODES8[(c + y // 4) % 8] for c in range(48) for y in range(256))
    save("specialist_8.sps", plane + codes8 + bytes([7]))
    write_png(os.path.join(HERE, "specialist_8.sps.png"), 384, 256,
              lambda x, y: EIGHT[CODES8.index(codes8[(x // 8) * 256 + y])] if bit(x, y) else EIGHT[7])

    # Sixteen colours: ink in the high nibble, paper in the low one.
    codes16 = bytearray(((c + y) % 16) << 4 | (c // 3 + y // 7) % 16 for c in range(48) for y in range(256))
    save("specialist_16.sps", plane + codes16 + bytes([15]))

    def sixteen(x, y):
        q = codes16[(x // 8) * 256 + y]
        return SIXTEEN[q >> 4] if bit(x, y) else SIXTEEN[q & 15]

    write_png(os.path.join(HERE, "specialist_16.sps.png"), 384, 256, sixteen)

    # Without a mode byte, five-colour codes only: read as five colours.
    codes5 = bytearray(CODES5[(c * 3 + y // 2) % 4] for c in range(48) for y in range(256))
    save("specialist_5.sps", plane + codes5)
    write_png(os.path.join(HERE, "specialist_5.sps.png"), 384, 256,
              lambda x, y: FIVE[CODES5.index(codes5[(x // 8) * 256 + y])] if bit(x, y) else FIVE[4])

    # Lines: blue, red, green in the five-colour scheme.
    lines = [3, 1, 2]
    save("specialist_lines.sps", plane + bytes([0xC0, 0x40, 0x80, 4]))
    write_png(os.path.join(HERE, "specialist_lines.sps.png"), 384, 256,
              lambda x, y: FIVE[lines[y % 3]] if bit(x, y) else FIVE[4])


if __name__ == "__main__":
    ms0515_fixture()
    pmd85_fixtures()
    specialist_fixtures()
