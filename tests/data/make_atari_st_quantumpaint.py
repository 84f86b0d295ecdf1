#!/usr/bin/env python3
"""Makes the QuantumPaint fixtures of tests/data/atari-st.

Hand-made: a pattern of palette indexes laid out as word-interleaved planes,
palettes written as the format's description gives them; the expected PNG is
computed here from the pattern and the palettes, never from the file.
- quantumpaint_bands.pbx: mode 0 (320 x 200 x 4), packed. Records 0, 1, 3
  and 4 in use (first lines 0, 60, 120, 300), record 2 not in use though its
  first line (100) lies between; STE words in record 3.
- quantumpaint_medium.pbx: mode 1 (640 x 200 x 2), stored; records 0 and 1
  (first lines 0 and 100), ST words.
- quantumpaint_lines.pbx: mode 128 (32 colours per line), packed; each colour
  switches from its first to its second word of the line at its column.

Run from anywhere: python3 tests/data/make_atari_st_quantumpaint.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_atari_st import be16, be32, interleaved, pattern, st_rgb, write, write_png  # noqa: E402


def packbits(data):
    """PackBits: runs of 2..128 equal bytes as 257 - n, value; literals of up to 128 as n - 1, bytes."""
    out, i, literal = bytearray(), 0, bytearray()

    def flush():
        nonlocal literal
        while literal:
            part = literal[:128]
            out.append(len(part) - 1)
            out.extend(part)
            literal = literal[128:]

    while i < len(data):
        n = 1
        while i + n < len(data) and data[i + n] == data[i] and n < 128:
            n += 1
        if n >= 2:
            flush()
            out += bytes([257 - n, data[i]])
            i += n
        else:
            literal.append(data[i])
            i += 1
    flush()
    return bytes(out)


def column_order(screen, group):
    """The screen plane by plane, each plane's 16-pixel columns left to right, each column top to bottom."""
    out = bytearray()
    for plane in range(0, group, 2):
        for column in range(plane, 160, group):
            for y in range(200):
                at = y * 160 + column
                out += screen[at:at + 2]
    return bytes(out)


def header(mode, packed):
    head = be32(mode) + (b"\x80\x01" if packed else b"\x00\x00")
    return head + bytes(128 - len(head))


def record(words, first_line, used):
    body = b"".join(be16(w) for w in words) + bytes(2 * (16 - len(words)))
    return body + be16(first_line) + be16(1 if used else 0) + bytes(48 - 36)


def band_record_of(line, records):
    """The used record that started most recently at or above the line (record 0 at the top)."""
    chosen, distance = 0, line
    for r in range(1, 8):
        words, start, used = records[r]
        if used and 0 <= line - start < distance:
            chosen, distance = r, line - start
    return chosen


def bands(name, mode, packed, records, ste):
    width, planes, group = (320, 4, 8) if mode == 0 else (640, 2, 4)
    colours = 1 << planes
    idx = lambda x, y: pattern(x, y, colours)
    area = b"".join(record(*r) for r in records)
    screen = interleaved(idx, width, 200, planes)
    if packed:
        write(name, header(mode, True) + packbits(area + column_order(screen, group)))
    else:
        write(name, header(mode, False) + area + screen)
    write_png(name, width, 200, lambda x, y: st_rgb(records[band_record_of(y, records)][0][idx(x, y)], ste))


def switch_column(c):
    return (76 if c < 8 else 88) + 10 * c - 6 * (c & 1)


def lines():
    # ST words from two 3-bit and one 2-bit channel: at most 256 colours.
    words = [[((y // 7 + i) & 7) << 8 | ((y * 3 + i * 5) & 7) << 4 | ((i // 8 + y) & 3) for i in range(32)]
             for y in range(200)]
    idx = lambda x, y: pattern(x, y, 16)
    area = b"".join(be16(w) for line in words for w in line)
    screen = interleaved(idx, 320, 200, 4)
    write("quantumpaint_lines.pbx", header(128, True) + packbits(area + column_order(screen, 8)))

    def rgb(x, y):
        c = idx(x, y)
        return st_rgb(words[y][c if x < switch_column(c) else c + 16], False)
    write_png("quantumpaint_lines.pbx", 320, 200, rgb)


def main():
    st = [0x000, 0x700, 0x070, 0x007, 0x770, 0x707, 0x077, 0x777,
          0x111, 0x222, 0x333, 0x444, 0x555, 0x666, 0x123, 0x321]
    rotate = lambda k: st[k:] + st[:k]
    ste = [0x000, 0xF00, 0x0F0, 0x00F, 0x888, 0x808, 0x080, 0x700,
           0x070, 0x007, 0xFFF, 0x123, 0x456, 0x9AB, 0xCDE, 0x777]
    bands("quantumpaint_bands.pbx", 0, True, [
        (st, 0, True), (rotate(3), 60, True), (rotate(7), 100, False), (ste, 120, True),
        (rotate(11), 300, True), (st, 0, False), (st, 0, False), (st, 0, False)], True)
    medium = [0x777, 0x700, 0x007, 0x000]
    bands("quantumpaint_medium.pbx", 1, False, [
        (medium, 0, True), ([0x000, 0x070, 0x770, 0x777], 100, True)] + [([0] * 4, 0, False)] * 6, False)
    lines()


if __name__ == "__main__":
    main()
