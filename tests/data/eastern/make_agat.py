#!/usr/bin/env python3
"""Writes the Agat reader fixtures of tests/data/eastern/ (agat_*.fil and
fixed_*.fil) and their expected pictures (NAME.EXT.png), both worked out here
from the format's description: the 44-byte header (30 name bytes of $A0, the
data size at 42), the data in each mode's layout, the 252-byte trailer
(signature $D6 $D2, mode byte, flags, the level nibbles of the palette, the
192 comment bytes), the Agat colour tables, and the Apple II screen layouts
the Agat keeps (LR, DLR, HR, DHR). Two-frame pictures show the linear-light
average of their two frames' colours. Python 3 only.

Run from anywhere: python3 tests/data/eastern/make_agat.py
"""
import os
import sys

OUT = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(OUT))
from fixture_png import write_png  # noqa: E402

AGAT_COLORS = [(0, 0, 0), (0xD9, 0, 0), (0, 0xD9, 0), (0xD9, 0xD9, 0), (0, 0, 0xD9), (0xD9, 0, 0xD9),
               (0, 0xD9, 0xD9), (0xD9, 0xD9, 0xD9), (0x26, 0x26, 0x26), (0xFF, 0x26, 0x26), (0x26, 0xFF, 0x26),
               (0xFF, 0xFF, 0x26), (0x26, 0x26, 0xFF), (0xFF, 0x26, 0xFF), (0x26, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF)]
AGAT_GRAYS = [0x00, 0x82, 0x59, 0xDD, 0x41, 0xC2, 0x97, 0xF1, 0x27, 0xB9, 0x94, 0xF4, 0x6C, 0xE5, 0xC5, 0xFF]
LORES = [(0x00, 0x00, 0x00), (0x93, 0x31, 0x64), (0x43, 0x48, 0xC1), (0xC0, 0x63, 0xFF), (0x15, 0x77, 0x44),
         (0x92, 0x92, 0x92), (0x43, 0xA9, 0xEF), (0xB9, 0xBE, 0xFF), (0x65, 0x60, 0x00), (0xE2, 0x7C, 0x36),
         (0x92, 0x92, 0x92), (0xFF, 0xA7, 0xDB), (0x65, 0xC2, 0x16), (0xDC, 0xD7, 0x5E), (0x8C, 0xEE, 0xBA),
         (0xFF, 0xFF, 0xFF)]
BGR111 = [(255 * (i & 1), 255 * ((i >> 1) & 1), 255 * ((i >> 2) & 1)) for i in range(8)]
BLACK_WHITE = [(0, 0, 0), (255, 255, 255)]


def to_linear(byte):
    c = byte / 255
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def to_byte(linear):
    v = 12.92 * linear if linear <= 0.0031308 else 1.055 * linear ** (1 / 2.4) - 0.055
    return max(0, min(255, round(v * 255)))


def mix(a, b):
    return tuple(to_byte((to_linear(x) + to_linear(y)) / 2) for x, y in zip(a, b))


def scaled_to_white(colors):
    top = max(to_linear(c) for color in colors for c in color)
    return [tuple(to_linear(c) / top for c in color) for color in colors]


def grays_brgb(first):
    """Agat grays `first`, 1, 2 and 4 scaled to white (and, with white first, to black)."""
    lin = scaled_to_white([(AGAT_GRAYS[i],) * 3 for i in (first, 1, 2, 4)])
    if first == 7:
        low = min(c for color in lin for c in color)
        lin = [tuple(1 - (1 - c) / (1 - low) for c in color) for color in lin]
    return [tuple(to_byte(c) for c in color) for color in lin]


def colors_brgb(first):
    lin = scaled_to_white([AGAT_COLORS[i] for i in (first, 1, 2, 4)])
    return [tuple(to_byte(c) for c in color) for color in lin]


def header(size):
    return bytes([0xA0] * 30 + [0] * 9 + [4, 0, 32]) + bytes([size & 255, size >> 8])


def agat_codes(text):
    """Agat codes of ASCII text: letters and signs $20..$5F + $80, lower case - $20."""
    out = []
    for ch in text:
        o = ord(ch)
        if 0x20 <= o <= 0x5F:
            out.append(o + 0x80)
        elif 0x60 <= o <= 0x7D:
            out.append(o - 0x20)
        else:
            out.append(0xDF)
    return out


def trailer(mode, flags, comment="", levels=None):
    t = bytearray(252)
    t[0], t[1], t[2], t[3] = 0xD6, 0xD2, mode, flags
    if levels:
        for i, color in enumerate(levels):
            for base, level in zip((4, 20, 36), color):
                t[base + i // 2] |= level << 4 if i % 2 == 0 else level
    t[60:252] = bytes([0xAA] * 192)
    codes = agat_codes(comment)
    t[60:60 + len(codes)] = bytes(codes)
    return bytes(t)


def save(name, data, width, height, pixel):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(bytes(data))
    write_png(os.path.join(OUT, name + ".png"), width, height, pixel)


def fil(name, mode, flags, data, width, height, pixel, comment="", levels=None):
    save(name, header(len(data)) + bytes(data) + trailer(mode, flags, comment, levels), width, height, pixel)


def interleaved(row, half):
    """The screen line of data row `row` in a screen of two halves of `half` rows."""
    return (row % half) * 2 + row // half


def row_of_line(y, half):
    return (y % 2) * half + y // 2


# --- 1-bit screens -----------------------------------------------------------

def bits1(width, height, value, interleave):
    row_bytes = width // 8
    data = bytearray(row_bytes * height)
    for y in range(height):
        r = row_of_line(y, height // 2) if interleave else y
        for x in range(width):
            if value(x, y):
                data[r * row_bytes + x // 8] |= 0x80 >> (x % 8)
    return data


def make_1bit():
    a = lambda x, y: (x // 3 + y // 5) % 2  # noqa: E731
    b = lambda x, y: (x // 7 + y // 2) % 3 == 0  # noqa: E731
    fil("agat_256x256x1.fil", 16, 0, bits1(256, 256, a, False), 256, 256, lambda x, y: BLACK_WHITE[a(x, y)],
        comment="Hello, Agat!")
    fil("agat_512x256x1.fil", 112, 0, bits1(512, 256, a, True), 512, 256, lambda x, y: BLACK_WHITE[a(x, y)])
    for name, mode, width, interleave in (("agat_256x256x1x2.fil", 29, 256, False),
                                          ("agat_512x256x1x2.fil", 125, 512, True)):
        data = bits1(width, 256, a, interleave) + bits1(width, 256, b, interleave)
        fil(name, mode, 0, data, width, 256,
            lambda x, y: mix(BLACK_WHITE[a(x, y)], BLACK_WHITE[int(b(x, y))]))


# --- 4-bit screens -----------------------------------------------------------

def bits4(width, height, value, interleave):
    row_bytes = width // 2
    data = bytearray(row_bytes * height)
    for y in range(height):
        r = row_of_line(y, height // 2) if interleave else y
        for x in range(width):
            data[r * row_bytes + x // 2] |= value(x, y) << (4 if x % 2 == 0 else 0)
    return data


def make_4bit():
    v16 = lambda x, y: (x // 4 + y // 4) % 16  # noqa: E731
    v8 = lambda x, y: (x // 2 + 3 * (y // 3)) % 8  # noqa: E731
    w8 = lambda x, y: (x // 5 + y // 2) % 8  # noqa: E731
    agat16 = lambda v: AGAT_COLORS[v]  # noqa: E731
    fil("agat_64x64x4_8.fil", 64, 0, bits4(64, 64, v8, False), 64, 64, lambda x, y: BGR111[v8(x, y)])
    fil("agat_64x64x4_16.fil", 64, 0, bits4(64, 64, v16, False), 64, 64, lambda x, y: agat16(v16(x, y)))
    fil("agat_128x128x4_gray.fil", 80, 0x80, bits4(128, 128, v16, False), 128, 128,
        lambda x, y: (AGAT_GRAYS[v16(x, y)],) * 3)
    levels = [((i * 5) % 16, (i * 3 + 1) % 16, 15 - i) for i in range(16)]
    fil("agat_128x128x4_4096.fil", 80, 0xF0, bits4(128, 128, v16, False), 128, 128,
        lambda x, y: tuple(17 * c for c in levels[v16(x, y)]), levels=levels)
    # Every line differs from its neighbours, so that swapped halves show.
    lines16 = lambda x, y: (x // 4 + 3 * y) % 16  # noqa: E731
    fil("agat_128x256x4.fil", 128, 0, bits4(128, 256, lines16, True), 128, 256,
        lambda x, y: agat16(lines16(x, y)))
    # Two frames: 8 base colours take the pair index a * 8 + b, 16 take a * 16 + b.
    fil("agat_64x64x4x2.fil", 77, 0, bits4(64, 64, v8, False) + bits4(64, 64, w8, False), 64, 64,
        lambda x, y: mix(BGR111[v8(x, y)], BGR111[w8(x, y)]))
    fil("agat_128x128x4x2.fil", 93, 0, bits4(128, 128, v16, False) + bits4(128, 128, w8, False), 128, 128,
        lambda x, y: mix(agat16(v16(x, y)), agat16(w8(x, y))))
    fil("agat_128x256x4x2.fil", 141, 0, bits4(128, 256, v8, True) + bits4(128, 256, w8, True), 128, 256,
        lambda x, y: mix(BGR111[v8(x, y)], BGR111[w8(x, y)]))


def make_bands():
    """128 x 128 with a palette of 8 colours per band of 4 lines; odd bands
    store colour number + 8 in their pixels (bit 3, ignored)."""
    for name, spread in (("agat_band4.fil", False), ("agat_band8.fil", True)):
        def band_color(b, e):
            if spread:
                return ((b + e) % 16, (b * 3 + e) % 16, (e * 2) % 16)
            return ((e * 2) % 16, e, 15 - e)  # the same 8 colours in every band
        value = lambda x, y: (x // 8 + y) % 8  # noqa: E731
        pixels = bytearray(8192)
        for y in range(128):
            odd = 8 if (y >> 2) & 1 else 0
            for x in range(128):
                pixels[y * 64 + x // 2] |= (value(x, y) + odd) << (4 if x % 2 == 0 else 0)
        bands = bytearray()
        for b in range(32):
            for e in range(8):
                # The high nibble of a level byte is not part of the level.
                bands += bytes(0x50 | c for c in band_color(b, e))
        fil(name, 80, 0xE0, pixels + bands, 128, 128,
            lambda x, y: tuple(17 * c for c in band_color(y // 4, value(x, y))))


# --- 2-bit screens -----------------------------------------------------------

def bits2(value):
    data = bytearray(16384)
    for y in range(256):
        r = row_of_line(y, 128)
        for x in range(256):
            data[r * 64 + x // 4] |= value(x, y) << (6 - 2 * (x % 4))
    return data


def make_2bit():
    v = lambda x, y: (x // 6 + y // 3) % 4  # noqa: E731
    w = lambda x, y: (x // 3 + y // 7) % 4  # noqa: E731
    levels = [(1, 2, 3), (15, 0, 4), (5, 15, 6), (0, 0, 0), (7, 8, 15)]
    palettes = {
        0x00: colors_brgb(0),
        0x10: colors_brgb(7),
        0x80: grays_brgb(0),
        0x90: grays_brgb(7),
        0xF0: [tuple(17 * c for c in levels[i]) for i in (0, 1, 2, 4)],
    }
    for flags, palette in palettes.items():
        fil("agat_256x256x2_%02x.fil" % flags, 96, flags, bits2(v), 256, 256, lambda x, y: palette[v(x, y)],
            levels=levels if flags == 0xF0 else None)
    brgb = palettes[0]
    fil("agat_256x256x2x2.fil", 109, 0, bits2(v) + bits2(w), 256, 256, lambda x, y: mix(brgb[v(x, y)], brgb[w(x, y)]))


# --- Apple II screens --------------------------------------------------------

def hires_line(y):
    return (y % 8) * 1024 + ((y // 8) % 8) * 128 + ((y // 64) % 4) * 40


def make_lores():
    lr = lambda x, y: (x + 3 * y) % 16  # noqa: E731
    data = bytearray(1024)
    for i in range(24):
        row = (i % 8) * 128 + ((i // 8) % 4) * 40
        for j in range(40):
            data[row + j] = lr(j, 2 * i) | (lr(j, 2 * i + 1) << 4)
    fil("agat_lr.fil", 0xCA, 0, data, 40, 48, lambda x, y: LORES[lr(x, y)])

    dlr = lambda x, y: (x // 2 + x + y) % 16  # noqa: E731
    data = bytearray(2048)
    for i in range(24):
        row = (i % 8) * 128 + ((i // 8) % 4) * 40
        for j in range(40):
            data[row + j] = dlr(2 * j + 1, 2 * i) | (dlr(2 * j + 1, 2 * i + 1) << 4)
            data[1024 + row + j] = dlr(2 * j, 2 * i) | (dlr(2 * j, 2 * i + 1) << 4)
    fil("agat_dlr.fil", 0xDA, 0, data, 80, 48, lambda x, y: LORES[dlr(x, y)])


def hires_bytes(with_bit7):
    data = bytearray(8192)
    for y in range(192):
        for j in range(40):
            b = (j * 37 + y * 11) & 0x7F
            if with_bit7 and (j + y // 4) % 3 == 0:
                b |= 0x80
            data[hires_line(y) + j] = b
    return data


def make_hires():
    # Black and white: dot x is bit x mod 7 of byte x div 7, bit 0 leftmost.
    data = hires_bytes(False)
    fil("agat_hr_bw.fil", 0x9A, 0, data, 280, 192,
        lambda x, y: BLACK_WHITE[(data[hires_line(y) + x // 7] >> (x % 7)) & 1])
    # Colour: a byte pair gives 14 dots as 7 doubled dot pairs; a pair's
    # colour comes from its two bits and the colour shift (bit 7) of the
    # byte that holds its first dot (dot pair 3 straddles the two bytes).
    table = [0, 3, 12, 15, 0, 6, 9, 15]
    color = hires_bytes(True)
    picture = [[0] * 280 for _ in range(192)]
    for y in range(192):
        for p in range(20):
            a, b = color[hires_line(y) + 2 * p], color[hires_line(y) + 2 * p + 1]
            v = (a & 0x7F) | ((b & 0x7F) << 7)
            pa, pb = (4 if a & 0x80 else 0), (4 if b & 0x80 else 0)
            for k in range(7):
                bits = (v >> (2 * k)) & 3
                picture[y][14 * p + 2 * k] = table[bits + (pa if k < 4 else pb)]
                picture[y][14 * p + 2 * k + 1] = table[bits + (pa if k < 3 else pb)]
    fil("agat_hr_color.fil", 0x9A, 0, color, 280, 192, lambda x, y: LORES[picture[y][x]])


def make_double_hires():
    data = bytearray(16384)
    for y in range(192):
        for j in range(40):
            data[hires_line(y) + j] = (j * 13 + y * 7) & 0xFF
            data[8192 + hires_line(y) + j] = (j * 5 + y * 29 + 3) & 0xFF

    def group(y, k):
        j = hires_line(y) + 2 * k
        return ((data[j] & 0x7F) | ((data[j + 8192] & 0x7F) << 7) | ((data[j + 1] & 0x7F) << 14)
                | ((data[j + 8193] & 0x7F) << 21))

    def rotated(v):
        return ((v << 1) | (v >> 3)) & 15

    fil("agat_dhr.fil", 0xEA, 0, data, 140, 192,
        lambda x, y: LORES[rotated((group(y, x // 7) >> (4 * (x % 7))) & 15)])
    fil("agat_dhr_bw.fil", 0xFA, 0, data, 560, 192,
        lambda x, y: BLACK_WHITE[(group(y, x // 28) >> (x % 28)) & 1])


def make_fixed():
    """Header and data without a trailer: read as flags 0."""
    v16 = lambda x, y: (x // 2 + y) % 16  # noqa: E731
    data = bits4(128, 128, v16, False)
    save("fixed_128x128x4.fil", header(8192) + data, 128, 128, lambda x, y: AGAT_COLORS[v16(x, y)])
    # One reader per data size ranks first; these are the others.
    save("fixed_64x64x4.fil", header(2048) + bits4(64, 64, v16, False), 64, 64,
         lambda x, y: AGAT_COLORS[v16(x, y)])
    # Every line differs from its neighbours, so that swapped halves show.
    lines16 = lambda x, y: (x // 4 + 3 * y) % 16  # noqa: E731
    save("fixed_128x256x4.fil", header(16384) + bits4(128, 256, lines16, True), 128, 256,
         lambda x, y: AGAT_COLORS[lines16(x, y)])
    lr = lambda x, y: (x + 5 * y) % 16  # noqa: E731
    data = bytearray(1024)
    for i in range(24):
        row = (i % 8) * 128 + ((i // 8) % 4) * 40
        for j in range(40):
            data[row + j] = lr(j, 2 * i) | (lr(j, 2 * i + 1) << 4)
    save("fixed_lr.fil", header(1024) + data, 40, 48, lambda x, y: LORES[lr(x, y)])


def main():
    os.makedirs(OUT, exist_ok=True)
    make_1bit()
    make_4bit()
    make_bands()
    make_2bit()
    make_lores()
    make_hires()
    make_double_hires()
    make_fixed()


if __name__ == "__main__":
    main()
