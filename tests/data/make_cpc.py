#!/usr/bin/env python3
"""Writes the Amstrad CPC reader fixtures of tests/data/cpc/ and their
expected pictures (NAME.EXT.png), both worked out here from the formats'
descriptions: the 128-byte AMSDOS header with its checksum, the overscan
screen's row layout, the mode 0 and mode 1 pixel bit orders, 12-bit colour
words (levels times 17) and the FutureOS screen's rows. The colours come from
12-bit words, are black and white, or are CPC inks of the "Gate Array (sRGB)"
kind (the table of measured percentages below, taken as linear light, and
the hardware colour numbers of the ".pal" and Mode 5 files mapped to inks).
Python 3 only.

Run from anywhere: python3 tests/data/make_cpc.py
"""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "cpc")


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def save(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(bytes(data))


def amsdos(file_type, load, entry, body):
    """The AMSDOS header: type at 0x12, length at 0x13, 0x18 and 0x40, load
    address at 0x15, entry at 0x1A, the sum of bytes 0..0x42 at 0x43."""
    header = bytearray(128)
    header[1:12] = b"PICTURE SCR"
    header[0x12] = file_type
    struct.pack_into("<H", header, 0x13, len(body))
    struct.pack_into("<H", header, 0x15, load)
    struct.pack_into("<H", header, 0x18, len(body))
    struct.pack_into("<H", header, 0x1A, entry)
    struct.pack_into("<H", header, 0x40, len(body))
    struct.pack_into("<H", header, 0x43, sum(header[:0x43]) & 0xFFFF)
    return bytes(header) + bytes(body)


def word_colour(w):
    return bytes([((w >> 4) & 15) * 17, ((w >> 8) & 15) * 17, (w & 15) * 17])


def overscan_row(y):
    return (144 if y < 128 else 14480) + (y % 8) * 2048 + (y // 8) * 96


def mode0_byte(left, right):
    bits = 0
    for pen, shift in ((left, 0), (right, 1)):
        # Pen bits 0..3 sit at bits 7, 3, 5, 1 of the byte (one lower for the right pixel).
        for bit, position in enumerate((7, 3, 5, 1)):
            if pen >> bit & 1:
                bits |= 1 << (position - shift)
    return bits


def mode1_byte(pens):
    bits = 0
    for k, pen in enumerate(pens):
        if pen & 1:
            bits |= 1 << (7 - k)
        if pen & 2:
            bits |= 1 << (3 - k)
    return bits


def make_overscan_words():
    """Mode 1 overscan whose colours are the 12-bit words kept in the screen."""
    words = [0x000, 0xF00, 0x0F0, 0x5A3]
    body = bytearray(32272)
    body[20] = 15
    body[60] = 1
    for i, w in enumerate(words):
        struct.pack_into("<H", body, 0x691 + 2 * i, w)

    def pen(x, y):
        return (x // 3 + y // 5) % 4

    for y in range(272):
        for i in range(96):
            body[overscan_row(y) + i] = mode1_byte([pen(4 * i + k, y) for k in range(4)])
    save("words.scr", amsdos(0, 0x0170, 0, body))
    write_png(os.path.join(OUT, "words.scr.png"), 384, 272, lambda x, y: word_colour(words[pen(x, y)]))


def make_overscan_kit():
    """Mode 0 overscan, its colours from the ".kit" beside it (upper-case names)."""
    words = [(i * 0x111) ^ 0x0A5 for i in range(16)]
    body = bytearray(32272)
    body[20] = 14
    body[60] = 1

    def pen(x, y):
        return (x + 2 * y) % 16

    for y in range(272):
        for i in range(96):
            body[overscan_row(y) + i] = mode0_byte(pen(2 * i, y), pen(2 * i + 1, y))
    kit = bytearray(32)
    for i, w in enumerate(words):
        struct.pack_into("<H", kit, 2 * i, w)
    save("KIT.SCR", amsdos(0, 0x0170, 0, body))
    save("KIT.KIT", amsdos(2, 0x8809, 0x8809, kit))
    write_png(os.path.join(OUT, "KIT.SCR.png"), 192, 272, lambda x, y: word_colour(words[pen(x, y)]))


def make_futureos():
    """FutureOS screens with and without the AMSDOS header."""
    def on(x, y):
        return (x * x + 3 * y * y) % 7 < 3

    screen = bytearray(16384)
    for y in range(256):
        for x in range(512):
            if on(x, y):
                screen[(y % 8) * 2048 + (y // 8) * 64 + x // 8] |= 0x80 >> (x % 8)

    def pixel(x, y):
        return b"\xff\xff\xff" if on(x, y) else b"\x00\x00\x00"

    save("bare.hgb", screen)
    write_png(os.path.join(OUT, "bare.hgb.png"), 512, 256, pixel)
    save("header.hgb", amsdos(2, 0xC000, 0, screen))
    write_png(os.path.join(OUT, "header.hgb.png"), 512, 256, pixel)


# Firmware inks 0..26: hardware colour code and the Gate Array's red, green
# and blue in percent.
GATE_ARRAY = [
    (0x54, 0, 0.9615, 0.4808),
    (0x44, 0, 0.9615, 41.8269),
    (0x55, 4.8077, 0.9615, 95.6731),
    (0x5C, 42.3077, 0.9615, 0.4808),
    (0x58, 41.3462, 0.9615, 40.8654),
    (0x5D, 42.3077, 0.9615, 94.7115),
    (0x4C, 95.1923, 1.9231, 2.4038),
    (0x45, 94.2308, 0.9615, 40.8654),
    (0x4D, 95.1923, 0.9615, 95.6731),
    (0x56, 0.9615, 47.1154, 0.4808),
    (0x46, 0, 47.1154, 40.8654),
    (0x57, 4.8077, 48.0769, 95.6731),
    (0x5E, 43.2692, 48.0769, 0.4808),
    (0x40, 43.2692, 49.0385, 41.8269),
    (0x5F, 43.2692, 48.0769, 96.6346),
    (0x4E, 95.1923, 49.0385, 5.2885),
    (0x47, 95.1923, 49.0385, 41.8269),
    (0x4F, 98.0769, 50, 97.5962),
    (0x52, 0.9615, 94.2308, 0.4808),
    (0x42, 0, 95.1923, 41.8269),
    (0x53, 5.7692, 95.1923, 94.7115),
    (0x5A, 44.2308, 96.1538, 1.4423),
    (0x59, 44.2308, 95.1923, 41.8269),
    (0x5B, 44.2308, 95.1923, 95.6731),
    (0x4A, 95.1923, 95.1923, 5.2885),
    (0x43, 95.1923, 95.1923, 42.7885),
    (0x4B, 100, 95.1923, 97.5962),
]

# The firmware ink of hardware colour 64 + i.
HARDWARE_INKS = [13, 13, 19, 25, 1, 7, 10, 16, 7, 25, 24, 26, 6, 8, 15, 17,
                 1, 19, 18, 20, 0, 2, 9, 11, 4, 22, 21, 23, 3, 5, 12, 14]


def hardware_ink(h):
    return HARDWARE_INKS[h - 64] if 64 <= h <= 95 else 0


def srgb_byte(linear):
    """The sRGB byte of a linear value (the standard curve, halves to even)."""
    v = 12.92 * linear if linear <= 0.0031308 else 1.055 * linear ** (1 / 2.4) - 0.055
    return min(255, max(0, round(v * 255)))


def ink_linear(ink):
    """An ink of the "Gate Array (sRGB)" kind: its percentages as linear light."""
    return tuple(p / 100 for p in GATE_ARRAY[ink][1:])


def ink_colour(ink):
    return bytes(srgb_byte(c) for c in ink_linear(ink))


def mix_colour(a, b):
    """Two inks shown in turn: their average in linear light."""
    return bytes(srgb_byte((x + y) / 2) for x, y in zip(ink_linear(a), ink_linear(b)))


def half_colour(ink):
    """One ink shown every other frame, black in between."""
    return bytes(srgb_byte(x / 2) for x in ink_linear(ink))


def screen_ink(byte):
    """A pen's ink stored in a screen as its firmware number; others give ink 0."""
    return byte if byte <= 26 else 0


def standard_row(y):
    return (y % 8) * 2048 + (y // 8) * 80


def make_standard(name, mode, pattern, pens, size=16384, mode_byte=None, pal=None):
    """A 16 KB screen of mode 0, 1 or 2 (pixels per byte 2, 4, 8), its pens'
    firmware inks in the spare bytes at 0x17D1, or hardware colours in a
    ".pal" beside it."""
    per_byte = 2 << mode
    body = bytearray(16384)
    for y in range(200):
        for i in range(80):
            values = [pattern(per_byte * i + k, y) for k in range(per_byte)]
            if mode == 0:
                b = mode0_byte(*values)
            elif mode == 1:
                b = mode1_byte(values)
            else:
                b = sum(0x80 >> k for k, v in enumerate(values) if v)
            body[standard_row(y) + i] = b
    body[0x17D0] = mode if mode_byte is None else mode_byte
    if pal is None:
        body[0x17D1:0x17D1 + len(pens)] = bytes(pens)
        inks = [screen_ink(p) for p in pens]
    else:
        pal_body = bytearray(239)
        pal_body[0] = mode
        for i, h in enumerate(pens):
            pal_body[3 + 12 * i:15 + 12 * i] = bytes([h]) * 12
        pal_body[195:207] = bytes([0x54]) * 12
        save(pal, amsdos(2, 0x8809, 0x8809, pal_body))
        inks = [hardware_ink(h) for h in pens]
    save(name, amsdos(2, 0xC000, 0xC7D0, body[:size]))
    write_png(os.path.join(OUT, name + ".png"), 80 * per_byte, 200, lambda x, y: ink_colour(inks[pattern(x, y)]))


def make_ink_screens():
    """16 KB screens whose colours go through the ink table."""
    # Mode 0: sixteen pens, two of them no ink number (shown as ink 0).
    pens0 = [0, 26, 6, 18, 2, 13, 24, 3, 20, 9, 15, 5, 11, 27, 200, 17]
    make_standard("inks.scr", 0, lambda x, y: (x // 5 + y // 9) % 16, pens0)
    # Mode 1 with its ".pal": the mode comes from the ".pal" although the
    # screen's own byte says 0; the screen lacks its last 48 spare bytes
    # (16336 bytes); two hardware colours name ink 13.
    make_standard("pal.scr", 1, lambda x, y: (x * x + y) // 11 % 4, [0x41, 0x4C, 0x40, 0x53],
                  size=16336, mode_byte=0, pal="pal.pal")
    make_standard("mode2.scr", 2, lambda x, y: ((x // 3) ^ (y // 2)) & 1, [3, 20])


def make_overscan_mode2():
    """Mode 2 overscan, its two pens' firmware inks at data offset 0x7D90."""
    body = bytearray(32272)
    body[20] = 16
    body[0x7D90:0x7D92] = bytes([1, 24])

    def pen(x, y):
        return (x // 7 + y // 3 + x * y // 97) & 1

    for y in range(272):
        for i in range(96):
            body[overscan_row(y) + i] = sum(0x80 >> k for k in range(8) if pen(8 * i + k, y))
    save("wide.scr", amsdos(0, 0x0170, 0, body))
    write_png(os.path.join(OUT, "wide.scr.png"), 768, 272, lambda x, y: ink_colour([1, 24][pen(x, y)]))


def make_mode5():
    """Mode 5: ".gfx" pixels in mode 1 bit order, 72 bytes a row; ".cm5"
    colours as hardware numbers: pen 3 for the picture, then per row pens 2
    and 1 and the pen-0 colour of each 48-pixel column group."""
    def pen(x, y):
        return (x // 6 + y // 4) % 4

    gfx = bytearray(18432)
    for y in range(256):
        for i in range(72):
            gfx[72 * y + i] = mode1_byte([pen(4 * i + k, y) for k in range(4)])
    cm5 = bytearray(2049)
    cm5[0] = 0x4B
    for y in range(256):
        row = [0x40 + (y * 3) % 32, 0x40 + (y * 5 + 7) % 32] + [0x40 + (y + 4 * g) % 32 for g in range(6)]
        if y == 100:
            row[2] = 0x20  # no hardware colour: ink 0
        cm5[1 + 8 * y:9 + 8 * y] = bytes(row)

    def colour(x, y):
        p = pen(x, y)
        h = cm5[0] if p == 3 else cm5[1 + 8 * y + (2 - p if p else 2 + x // 48)]
        return ink_colour(hardware_ink(h))

    save("pic.gfx", gfx)
    save("pic.cm5", cm5)
    write_png(os.path.join(OUT, "pic.cm5.png"), 288, 256, colour)


def make_perfect_pix(name, code, width, height, pens, eve_pen, odd_pen):
    """A Perfect Pix ".pph" (mode code, width W, height H, 1, the pens'
    firmware inks) with its ".eve" and ".odd" frames of W / 4 bytes a row:
    mode 0 bit order for modes R (3) and B0 (4), mode 1 for B1 (5)."""
    pph = bytes([code]) + struct.pack("<HH", width, height) + b"\x01" + bytes(pens)
    frame_width = width // 2 if code == 4 else width if code == 5 else width // 2
    frames = []
    for pen in (eve_pen, odd_pen):
        body = bytearray(width * height // 4)
        for y in range(height):
            for i in range(width // 4):
                if code == 5:
                    b = mode1_byte([pen(4 * i + k, y) for k in range(4)])
                else:
                    b = mode0_byte(pen(2 * i, y), pen(2 * i + 1, y))
                body[y * (width // 4) + i] = b
        frames.append(body)
    save(name + ".pph", amsdos(2, 0x2CE0, 0, pph))
    save(name + ".eve", amsdos(2, 0x4000, 0, frames[0]))
    save(name + ".odd", amsdos(2, 0x4000, 0, frames[1]))
    inks = [screen_ink(p) for p in pens]
    if code != 3:
        write_png(os.path.join(OUT, name + ".pph.png"), frame_width, height,
                  lambda x, y: mix_colour(inks[eve_pen(x, y)], inks[odd_pen(x, y)]))
        return

    # Mode R: each frame pixel drawn two wide, frame 1 from x = 0 and frame 2
    # from x = 1 on the first row, swapped on every next row; a column that
    # one frame does not cover shows the other's ink half as bright.
    def covered(pen, x, shift, y):
        x -= shift
        return pen(x // 2, y) if 0 <= x < width else None

    def pixel(x, y):
        a = covered(eve_pen, x, y % 2, y)
        b = covered(odd_pen, x, 1 - y % 2, y)
        if a is not None and b is not None:
            return mix_colour(inks[a], inks[b])
        return half_colour(inks[a if a is not None else b])

    write_png(os.path.join(OUT, name + ".pph.png"), width + 1, height, pixel)


def make_perfect_pix_files():
    pens16 = [0, 26, 3, 6, 9, 18, 1, 2, 24, 13, 20, 15, 11, 30, 8, 22]
    make_perfect_pix("b0", 4, 64, 20, pens16, lambda x, y: (x + y) % 16, lambda x, y: (x * 3 + y // 2) % 16)
    make_perfect_pix("b1", 5, 48, 10, [0, 26, 6, 99], lambda x, y: (x // 3 + y) % 4, lambda x, y: (x // 5 + 2 * y) % 4)
    make_perfect_pix("r", 3, 40, 8, pens16, lambda x, y: (x + 2 * y) % 16, lambda x, y: (x // 2 + y * 5) % 16)


def main():
    os.makedirs(OUT, exist_ok=True)
    make_overscan_words()
    make_overscan_kit()
    make_futureos()
    make_ink_screens()
    make_overscan_mode2()
    make_mode5()
    make_perfect_pix_files()


if __name__ == "__main__":
    main()
