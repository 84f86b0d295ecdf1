#!/usr/bin/env python3
"""Writes the BBC Micro reader fixtures of tests/data/bbc/ and their expected
pictures (NAME.EXT.png), both worked out here from the formats' descriptions:
screen memory in character rows (8 bytes a character, one per pixel line),
the bit orders of modes 1 and 2, the 4-byte palette of colour numbers (bit 0
red, bit 1 green, bit 2 blue), the NuLA files' entries (index and red, then
green and blue, levels times 17) and the LdPic run stream (bit-reversed
header bytes, fields read from bit 7 down and assembled lowest bit first,
values filled column-wise with a step). Python 3 only.

Run from anywhere: python3 tests/data/make_bbc.py
"""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bbc")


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


def save(name, data, width, pixel):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(bytes(data))
    write_png(os.path.join(OUT, name + ".png"), width, 256, pixel)


def physical(n):
    return bytes([255 if n & 1 else 0, 255 if n & 2 else 0, 255 if n & 4 else 0])


def address(columns, c, y):
    return ((y // 8) * columns + c) * 8 + y % 8


def make_mode2():
    """Mode 2, 160 x 256: pixel value (x + y) mod 16 stored, shown mod 8."""
    def value(x, y):
        return (x // 3 + y // 2) % 16

    screen = bytearray(20480)
    for y in range(256):
        for c in range(80):
            b = 0
            for l in range(2):
                v = value(2 * c + l, y)
                for bit, position in ((3, 7), (2, 5), (1, 3), (0, 1)):
                    if v >> bit & 1:
                        b |= 1 << (position - l)
            screen[address(80, c, y)] = b
    save("stripes.bb2", screen, 160, lambda x, y: physical(value(x, y) & 7))


def make_mode1_palette():
    """Mode 1 with its 4-byte palette in front: colours 4, 2, 6, 5."""
    inks = [4, 2, 6, 5]

    def pen(x, y):
        return (x * y // 7) % 4

    screen = bytearray(20480)
    for y in range(256):
        for c in range(80):
            b = 0
            for l in range(4):
                p = pen(4 * c + l, y)
                if p & 2:
                    b |= 1 << (7 - l)
                if p & 1:
                    b |= 1 << (3 - l)
            screen[address(80, c, y)] = b
    save("inks.bb1", bytes(inks) + screen, 320, lambda x, y: physical(inks[pen(x, y)]))


def make_nula_attr():
    """NuLA attribute mode 1, 240 x 256; entries stored out of index order."""
    order = [3, 0, 15, 7, 1, 2, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14]
    levels = {i: ((i * 5) % 16, (i * 7 + 3) % 16, (15 - i)) for i in range(16)}
    entries = bytearray()
    for i in order:
        r, g, b = levels[i]
        entries += bytes([(i << 4) | r, (g << 4) | b])

    def value(x, y):
        return (x // 3 * 5 + y) % 16 if x % 3 == 0 else ((x // 3 * 5 + y) % 16 & 12) | ((x + y) % 4)

    screen = bytearray(20480)
    for y in range(256):
        for c in range(80):
            attribute = value(3 * c, y) >> 2
            b = (attribute >> 1) << 4 | (attribute & 1)
            for l in range(3):
                p = value(3 * c + l, y) & 3
                if p & 2:
                    b |= 1 << (7 - l)
                if p & 1:
                    b |= 1 << (3 - l)
            screen[address(80, c, y)] = b

    def pixel(x, y):
        r, g, b = levels[value(x, y)]
        return bytes([r * 17, g * 17, b * 17])

    save("attr.nu1", entries + screen, 240, pixel)


def screen_bytes(columns, per_byte, value):
    """Screen memory of 32 character rows of `columns` characters: pixel l of
    a byte has its value's bits at byte bits 7 - l, 3 - l (4 pixels a byte)
    or 7 - l, 5 - l, 3 - l, 1 - l (2 pixels a byte), or bit 7 - l alone."""
    positions = {8: (7,), 4: (7, 3), 2: (7, 5, 3, 1)}[per_byte]
    screen = bytearray(columns * 256)
    for y in range(256):
        for c in range(columns):
            b = 0
            for l in range(per_byte):
                v = value(per_byte * c + l, y)
                for k, position in enumerate(positions):
                    if v >> (len(positions) - 1 - k) & 1:
                        b |= 1 << (position - l)
            screen[address(columns, c, y)] = b
    return screen


FOUR = [0, 1, 3, 7]  # black, red, yellow, white


def make_plain_modes():
    """Modes 0, 4, 5 and 8 as raw screen memory with their fixed colours."""
    def mono(x, y):
        return ((x // 3) ^ (y // 5) ^ (x * y // 64)) & 1

    save("mono.bb0", screen_bytes(80, 8, mono), 640, lambda x, y: physical(7 * mono(x, y)))
    save("mono.bb4", screen_bytes(40, 8, mono), 320, lambda x, y: physical(7 * mono(x, y)))

    def four(x, y):
        return (x // 4 + y // 8 + x * y // 300) % 4

    save("four.bb5", screen_bytes(40, 4, four), 160, lambda x, y: physical(FOUR[four(x, y)]))

    def eight(x, y):
        return (x // 2 + y // 3) % 16

    save("eight.bb8", screen_bytes(40, 2, eight), 80, lambda x, y: physical(eight(x, y) & 7))


def make_nula_mode2():
    """NuLA mode 2: the 64-byte header (1, 2, width 160, height 0 = 256, 16
    bytes of at most 7, 16 entries naming their own index), then the mode 2
    screen; pixel value v takes entry v, all 16 values shown."""
    levels = [((i * 3) % 16, (i * 11 + 2) % 16, (i * 5 + 9) % 16) for i in range(16)]
    header = bytearray(64)
    header[0:4] = bytes([1, 2, 160, 0])
    for i in range(16):
        header[16 + i] = (i * 3) % 8
        r, g, b = levels[i]
        header[32 + 2 * i:34 + 2 * i] = bytes([(i << 4) | r, (g << 4) | b])

    def value(x, y):
        return (x // 5 + y // 4 + x * y // 500) % 16

    def pixel(x, y):
        return bytes(17 * v for v in levels[value(x, y)])

    save("nula.bbc", header + screen_bytes(80, 2, value), 160, pixel)


def reversed_bits(b):
    return int("{:08b}".format(b)[::-1], 2)


def make_ldpic():
    """LdPic mode 5: 8-bit values, 5-bit run lengths, step 8; the screen
    memory (10240 bytes) filled at offsets 7, 15, 23 ..., then 6, 14 ...,
    down to the pass from offset 0; colours 4, 2, 6, 1 from the header."""
    colours = [4, 2, 6, 1]

    def pen(x, y):
        return (x // 16 + y // 32) % 4 if (x // 8 + y // 8) % 3 else (x + y) % 4

    screen = screen_bytes(40, 4, pen)
    value_bits, run_bits, step = 8, 5, 8
    order = [o for start in range(step - 1, -1, -1) for o in range(start, len(screen), step)]
    values = [screen[o] for o in order]
    bits = []

    def field(v, n):
        bits.extend((v >> i) & 1 for i in range(n))

    i = 0
    while i < len(values):
        run = 1
        while i + run < len(values) and values[i + run] == values[i] and run < 31:
            run += 1
        if run == 1:
            bits.append(0)
        else:
            bits.append(1)
            field(run, run_bits)
        field(values[i], value_bits)
        i += run
    bits.extend([0] * (-len(bits) % 8))
    stream = bytes(int("".join(map(str, bits[k:k + 8])), 2) for k in range(0, len(bits), 8))
    header = [value_bits, 5, 0, 0, 0, 0, 0, 0, (colours[2] << 4) | colours[3], (colours[0] << 4) | colours[1],
              step, run_bits]
    save("runs.bbg", bytes(reversed_bits(b) for b in header) + stream, 160,
         lambda x, y: physical(colours[pen(x, y)]))


def main():
    os.makedirs(OUT, exist_ok=True)
    make_mode2()
    make_mode1_palette()
    make_nula_attr()
    make_plain_modes()
    make_nula_mode2()
    make_ldpic()


if __name__ == "__main__":
    main()
