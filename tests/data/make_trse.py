#!/usr/bin/env python3
"""Writes the reader fixtures of tests/data/trse/ and their expected pictures
(NAME.EXT.png), worked out here from the layout of the TRSE image files,
never from a reader. Needs Python 3 only.

Run from anywhere: python3 tests/data/make_trse.py
"""
import os
import struct

from fixture_png import write_png

HERE = os.path.dirname(os.path.abspath(__file__))


def save(name, data, width, height, pixel):
    os.makedirs(os.path.join(HERE, "trse"), exist_ok=True)
    with open(os.path.join(HERE, "trse", name), "wb") as f:
        f.write(bytes(data))
    write_png(os.path.join(HERE, "trse", name + ".png"), width, height, pixel)


def flf(image_type, platform, data, trailer=None):
    return b"FLUFF64" + bytes(4) + bytes([image_type, platform]) + bytes(data) + (trailer or b"")


def trailer(values):
    t = bytearray(256)
    t[0:2] = b"\x40\x45"
    t[192:192 + len(values)] = bytes(values)
    return bytes(t)


def make_bk():
    # Free-size BK picture, 2 bits: palette 0 of the BK-0011 table.
    colors = [(0, 0, 0), (0, 0, 255), (0, 255, 0), (255, 0, 0)]
    w, h = 13, 7
    pixels = [((x * 5 + y * 3) & 255) for y in range(h) for x in range(w)]  # high bits masked off
    data = struct.pack("<II", w, h) + bytes(pixels)
    save("bk.flf", flf(43, 17, data), w, h, lambda x, y: colors[pixels[y * w + x] & 3])


def make_atari_st():
    # 320 x 200 pixel bytes and a palette of 5 colours: 3 bits, mask 7, so
    # the bit 6 set in every third byte drops out.
    palette = [(10, 20, 30), (200, 0, 0), (0, 180, 0), (0, 0, 160), (250, 250, 250)]
    pixels = bytes(((x // 8 + y // 10) % 5) | (0x40 if x % 3 == 0 else 0) for y in range(200) for x in range(320))
    data = pixels + bytes([len(palette)]) + b"".join(bytes(c) for c in palette)
    save("atari_st.flf", flf(22, 0, data), 320, 200, lambda x, y: palette[pixels[y * 320 + x] & 7])


def make_bbc_mode5():
    # Mode 5 after its mode byte, with colours 0, 4, 3, 7 (black, blue,
    # yellow, white) in the trailer.
    named = {0: (0, 0, 0), 4: (0, 0, 255), 3: (255, 255, 0), 7: (255, 255, 255)}
    inks = [0, 4, 3, 7]
    pixels = bytes((x // 10 + y // 16) & 0xFF for y in range(256) for x in range(160))
    save("bbc_mode5.flf", flf(26, 12, bytes([5]) + pixels, trailer(inks)), 160, 256,
         lambda x, y: named[inks[pixels[y * 160 + x] & 3]])


if __name__ == "__main__":
    make_bk()
    make_atari_st()
    make_bbc_mode5()
