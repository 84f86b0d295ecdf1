#!/usr/bin/env python3
"""Writes the Amstrad CPC reader fixtures of tests/data/cpc/ and their
expected pictures (NAME.EXT.png), both worked out here from the formats'
descriptions: the 128-byte AMSDOS header with its checksum, the overscan
screen's row layout, the mode 0 and mode 1 pixel bit orders, 12-bit colour
words (levels times 17) and the FutureOS screen's rows. The colours come from
12-bit words or are black and white, so no ink table is needed. Python 3 only.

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


def main():
    os.makedirs(OUT, exist_ok=True)
    make_overscan_words()
    make_overscan_kit()
    make_futureos()


if __name__ == "__main__":
    main()
