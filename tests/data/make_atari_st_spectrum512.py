#!/usr/bin/env python3
"""Makes the Spectrum 512 fixtures of tests/data/atari-st.

One screen, written by netpbm's ppmtospu from astronaut.png, in every form:
- netpbm_spectrum512.spu: ppmtospu's file; expected: sputoppm's rows 1-199
  (its row 0 is the unseen first screen line, always black).
- netpbm_spectrum512.spc: the same screen and palettes packed by the small
  encoder below; expected: spctoppm's rows 1-199 of that file (checked here
  to equal the .spu picture).
- netpbm_spectrum512.sps / netpbm_spectrum512_planes.sps: the same packed in the
  "smooshed" form, screen down byte columns (last byte even) or as whole
  planes (last byte odd); expected: the .spu picture.
- netpbm_spectrum512.spx: the same as a stored version 1 extended file with two
  texts; expected: the .spu picture.
- pl4_lz4.pl4 / pl4_lz4_long.pl4: a hand-made 64070-byte PL4 block (and the
  same with one byte more) packed by the lz4 tool, for the unit tests.
ppmtospu writes 3-bit ST words and leaves entries 0 and 15 of every set
black, so every form can hold the palettes exactly.

Run from anywhere: python3 tests/data/make_atari_st_spectrum512.py
"""
import os
import shutil
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_atari_st import OUT, PHOTOS, be16, be32, sh, write  # noqa: E402

LINES = 199


def path(name):
    return os.path.join(OUT, name)


def expected_png(tool, source, target):
    sh(f"{tool} '{path(source)}' | pamcut -top 1 | pamdepth 255 | pnmtopng -compression 9 > '{path(target)}'")


def words_of(data):
    return [struct.unpack(">H", data[i:i + 2])[0] for i in range(0, len(data), 2)]


def visible_planes(screen):
    """Lines 1..199 of a word-interleaved screen as four whole planes."""
    out = bytearray()
    for plane in range(4):
        for y in range(1, 200):
            for group in range(20):
                at = y * 160 + group * 8 + plane * 2
                out += screen[at:at + 2]
    return bytes(out)


def byte_columns(screen):
    """Lines 1..199 plane by plane, each plane byte column by byte column."""
    out = bytearray()
    for plane in range(4):
        for column in range(40):
            for y in range(1, 200):
                out.append(screen[y * 160 + column // 2 * 8 + column % 2 + 2 * plane])
    return bytes(out)


def runs(data, longest):
    """(is_run, bytes) pieces: runs of at least three equal bytes, the rest literal."""
    pieces, i, literal = [], 0, bytearray()
    while i < len(data):
        n = 1
        while i + n < len(data) and data[i + n] == data[i] and n < longest:
            n += 1
        if n >= 3:
            if literal:
                pieces.append((False, bytes(literal)))
                literal = bytearray()
            pieces.append((True, data[i:i + n]))
            i += n
        else:
            literal.append(data[i])
            i += 1
    if literal:
        pieces.append((False, bytes(literal)))
    return pieces


def spc_screen(data):
    # c >= 128: the next byte 258 - c times; c < 128: c + 1 literal bytes.
    out = bytearray()
    for is_run, chunk in runs(data, 130):
        if is_run:
            out += bytes([258 - len(chunk), chunk[0]])
        else:
            for k in range(0, len(chunk), 128):
                part = chunk[k:k + 128]
                out += bytes([len(part) - 1]) + part
    return bytes(out)


def sps_screen(data):
    # c >= 128: c - 127 literal bytes; c < 128: the next byte c + 3 times.
    out = bytearray()
    for is_run, chunk in runs(data, 130):
        if is_run:
            out += bytes([len(chunk) - 3, chunk[0]])
        else:
            for k in range(0, len(chunk), 128):
                part = chunk[k:k + 128]
                out += bytes([len(part) + 127]) + part
    return bytes(out)


def spc_palettes(words):
    out = bytearray()
    for s in range(LINES * 3):
        entries = words[s * 16:s * 16 + 16]
        assert entries[15] == 0
        mask = sum(1 << i for i in range(15) if entries[i])
        out += be16(mask) + b"".join(be16(entries[i]) for i in range(15) if entries[i])
    return bytes(out)


def sps_palettes(words):
    bits = []
    for s in range(LINES * 3):
        entries = words[s * 16:s * 16 + 16]
        assert entries[0] == 0 and entries[15] == 0
        mask = [1 if entries[e] else 0 for e in range(1, 15)]
        bits += mask
        for e in range(1, 15):
            if entries[e]:
                w = entries[e]
                assert w & 0xF888 == 0
                rgb = ((w >> 8) & 7) << 6 | ((w >> 4) & 7) << 3 | (w & 7)
                bits += [(rgb >> (8 - k)) & 1 for k in range(9)]
    bits += [0] * (-len(bits) % 8)
    return bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))


def sp_file(screen_stream, palette_stream):
    return b"SP\0\0" + be32(len(screen_stream)) + be32(len(palette_stream)) + screen_stream + palette_stream


def main():
    astronaut = os.path.join(PHOTOS, "astronaut.png")
    sh(f"pngtopam '{astronaut}' | pamscale -xsize 320 -ysize 200 > '{path('spectrum.ppm')}'")
    sh(f"ppmtospu '{path('spectrum.ppm')}' > '{path('netpbm_spectrum512.spu')}'")
    os.remove(path("spectrum.ppm"))
    expected_png("sputoppm", "netpbm_spectrum512.spu", "netpbm_spectrum512.spu.png")

    spu = open(path("netpbm_spectrum512.spu"), "rb").read()
    screen, palettes = spu[:32000], spu[32000:]
    words = words_of(palettes)

    write("netpbm_spectrum512.spc", sp_file(spc_screen(visible_planes(screen)), spc_palettes(words)))
    expected_png("spctoppm", "netpbm_spectrum512.spc", "netpbm_spectrum512.spc.png")
    a = sh(f"pngtopam '{path('netpbm_spectrum512.spu.png')}'")
    b = sh(f"pngtopam '{path('netpbm_spectrum512.spc.png')}'")
    assert a == b, "spctoppm and sputoppm disagree"

    # A closing pad byte chooses the screen order: even for byte columns, odd for whole planes.
    write("netpbm_spectrum512.sps", sp_file(sps_screen(byte_columns(screen)), sps_palettes(words) + b"\0"))
    write("netpbm_spectrum512_planes.sps", sp_file(sps_screen(visible_planes(screen)), sps_palettes(words) + b"\1"))

    write("netpbm_spectrum512.spx", b"SPX\1\0\0\1\0\0\0" + b"Astronaut\0" + b"netpbm\0" + be32(len(screen)) +
          be32(len(palettes)) + screen + palettes)
    for name in ("netpbm_spectrum512.sps", "netpbm_spectrum512_planes.sps", "netpbm_spectrum512.spx"):
        shutil.copyfile(path("netpbm_spectrum512.spu.png"), path(name + ".png"))


# ---------------------------------------------------------------------------
# PL4 blocks packed by the lz4 tool (used by the unit tests, no expected picture)

def pl4_frames():
    from make_atari_st import interleaved, pattern
    pal1 = [0x000, 0x700, 0x070, 0x007, 0x770, 0x707, 0x077, 0x777,
            0x111, 0x222, 0x333, 0x444, 0x555, 0x666, 0x123, 0x321]
    pal2 = [w ^ 0x111 for w in pal1]
    block = (be16(0) + b"".join(be16(w) for w in pal1) + interleaved(lambda x, y: 3 if x < 16 else pattern(x, y, 16), 320, 200, 4)
             + b"\0\0" + be16(0) + b"".join(be16(w) for w in pal2)
             + interleaved(lambda x, y: 5 if x < 16 else pattern(y, x, 16), 320, 200, 4))
    assert len(block) == 64070
    for name, data in (("pl4_lz4.pl4", block), ("pl4_lz4_long.pl4", block + b"\0")):
        raw = path(name + ".raw")
        with open(raw, "wb") as f:
            f.write(data)
        sh(f"lz4 -9 -q -f '{raw}' '{path(name)}'")
        os.remove(raw)


if __name__ == "__main__":
    main()
    pl4_frames()
