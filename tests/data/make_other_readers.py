#!/usr/bin/env python3
"""Writes the reader fixtures of tests/data/ibm/, tests/data/oric/ and
tests/data/playstation/ and their expected pictures (NAME.EXT.png), both
worked out here from the formats' description, never from a reader. Needs
Python 3 only.

Run from anywhere: python3 tests/data/make_other_readers.py
"""
import os
import random
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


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


def save(folder, name, data, width, height, pixel):
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    with open(os.path.join(HERE, folder, name), "wb") as f:
        f.write(bytes(data))
    write_png(os.path.join(HERE, folder, name + ".png"), width, height, pixel)


# --- IBM PC ArtWorx ---------------------------------------------------------

# An attribute colour k shows EGA palette register ADF_REGISTER[k].
ADF_REGISTER = [0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63]


def make_adf():
    rng = random.Random(72)
    # Every register a colour of its own: 6-bit levels.
    palette = [(i, (i * 5 + 17) % 64, 63 - i) for i in range(64)]
    font = bytes(rng.randrange(256) for _ in range(4096))
    rows = 2
    cells = []
    for r in range(rows):
        for c in range(80):
            ch = rng.randrange(256)
            attr = (c * 17 + r * 5) & 255  # every foreground and background, bit 7 too
            cells.append((ch, attr))
    data = bytearray([1])
    for rgb in palette:
        data += bytes(rgb)
    data += font
    for ch, attr in cells:
        data += bytes([ch, attr])
    data += bytes(5)  # a partial text row: ignored

    def widen(v):
        return (v * 255 + 31) // 63

    def pixel(x, y):
        ch, attr = cells[(y // 16) * 80 + x // 8]
        bit = font[ch * 16 + y % 16] & (0x80 >> (x % 8))
        register = ADF_REGISTER[attr & 15] if bit else ADF_REGISTER[attr >> 4]
        return [widen(v) for v in palette[register]]

    save("ibm", "two_rows.adf", data, 640, rows * 16, pixel)


if __name__ == "__main__":
    make_adf()
