#!/usr/bin/env python3
"""Makes the Atari ST reader fixtures of tests/data/atari-st.

Two kinds:
- netpbm: a sample photo reduced with pamscale/pnmquant, written by netpbm's
  own Atari writers (ppmtopi1, pbmtopi3, ppmtoneo); the expected picture is
  what netpbm's readers (pi1toppm, pi3topbm, neotoppm) make of the file, with
  maxval 7 widened to 255 by pamdepth (round(v x 255 / 7)).
- hand-made: a pattern of palette indexes or channel levels laid out in the
  format's bytes as its description gives them; the expected picture is
  computed from the pattern and the palette, not from the file.

Run from anywhere: python3 tests/data/make_atari_st.py
"""
import os
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "atari-st")
PHOTOS = os.path.join(HERE, "..", "..", "..", "shared", "data")
if not os.path.isdir(PHOTOS):
    PHOTOS = "/work/shared/data"

ST_LEVELS = [0, 36, 73, 109, 146, 182, 219, 255]


def be16(v):
    return struct.pack(">H", v & 0xFFFF)


def be32(v):
    return struct.pack(">I", v & 0xFFFFFFFF)


def st_rgb(word, ste):
    def one(nibble):
        if ste:
            return (((nibble & 7) << 1) | (nibble >> 3)) * 17
        return ST_LEVELS[nibble & 7]
    return (one((word >> 8) & 15), one((word >> 4) & 15), one(word & 15))


def tt_rgb(word):
    return (((word >> 8) & 15) * 17, ((word >> 4) & 15) * 17, (word & 15) * 17)


def interleaved(index, width, height, planes, padding=0):
    """Word-interleaved planes: index(x, y) gives each pixel's value."""
    w16 = (width + 15) // 16
    out = bytearray()
    for y in range(height):
        for group in range(w16):
            for k in range(planes):
                word = 0
                for bit in range(16):
                    x = group * 16 + bit
                    if x < width and (index(x, y) >> k) & 1:
                        word |= 0x8000 >> bit
                out += be16(word)
        out += bytes(padding)
    return bytes(out)


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def write_png(name, width, height, rgb):
    """The expected picture: rgb(x, y) -> (r, g, b), through pnmtopng."""
    ppm = bytearray(b"P6\n%d %d\n255\n" % (width, height))
    for y in range(height):
        for x in range(width):
            ppm += bytes(rgb(x, y))
    png = subprocess.run(["pnmtopng", "-compression", "9"], input=bytes(ppm), capture_output=True, check=True).stdout
    write(name + ".png", png)


def sh(command, data=None):
    return subprocess.run(command, shell=True, input=data, capture_output=True, check=True).stdout


def pattern(x, y, n):
    return ((x // 5) + (y // 3) * 3 + (x * y) // 97) % n


# ---------------------------------------------------------------------------
# netpbm

def netpbm():
    # The writers go through the shell into a file: ppmtoneo seeks in its
    # output and writes a broken file into a pipe.
    astronaut = os.path.join(PHOTOS, "astronaut.png")
    coffee = os.path.join(PHOTOS, "coffee.png")
    out = lambda name: "'" + os.path.join(OUT, name) + "'"
    sh(f"pngtopam '{astronaut}' | pamscale -xsize 320 -ysize 200 | pnmquant 16 | ppmtopi1 > {out('netpbm_low.pi1')}")
    sh(f"pi1toppm {out('netpbm_low.pi1')} | pamdepth 255 | pnmtopng -compression 9 > {out('netpbm_low.pi1.png')}")
    sh(f"pngtopam '{astronaut}' | pamscale -xsize 640 -ysize 400 | ppmtopgm | pamditherbw -fs | pamtopnm"
       f" | pbmtopi3 > {out('netpbm_high.pi3')}")
    sh(f"pi3topbm {out('netpbm_high.pi3')} | pnmtopng -compression 9 > {out('netpbm_high.pi3.png')}")
    sh(f"pngtopam '{coffee}' | pamscale -xsize 320 -ysize 200 | pnmquant 16 | ppmtoneo > {out('netpbm_low.neo')}")
    sh(f"neotoppm {out('netpbm_low.neo')} | pamdepth 255 | pnmtopng -compression 9 > {out('netpbm_low.neo.png')}")


# ---------------------------------------------------------------------------
# DEGAS and NEOchrome by hand

# 16 ST words using the STE's extra bits ($0888), so the STE reading is chosen.
STE_WORDS = [0x000, 0xF00, 0x0F0, 0x00F, 0x888, 0x808, 0x080, 0x700,
             0x070, 0x007, 0xFFF, 0x123, 0x456, 0x9AB, 0xCDE, 0x777]
ST_WORDS = [0x000, 0x700, 0x070, 0x007, 0x770, 0x707, 0x077, 0x777,
            0x111, 0x222, 0x333, 0x444, 0x555, 0x666, 0x123, 0x321]


def degas_medium():
    # 640 x 200 x 2, STE palette words (only the first four are used).
    words = [0xF00, 0x08F, 0x888, 0x1E3] + [0] * 12
    idx = lambda x, y: pattern(x, y, 4)
    write("degas_medium_ste.pi2", be16(1) + b"".join(be16(w) for w in words) + interleaved(idx, 640, 200, 2))
    write_png("degas_medium_ste.pi2", 640, 200, lambda x, y: st_rgb(words[idx(x, y)], True))


def degas_elite():
    # 32066 bytes: the low-resolution screen plus the cycling table.
    idx = lambda x, y: pattern(x, y, 16)
    cycling = b"".join(be16(v) for v in [1, 2, 0, 0, 4, 9, 0, 0, 0, 2, 0, 0, 10, 50, 0, 0])
    write("degas_elite.pi1", be16(0) + b"".join(be16(w) for w in ST_WORDS) + interleaved(idx, 320, 200, 4) + cycling)
    write_png("degas_elite.pi1", 320, 200, lambda x, y: st_rgb(ST_WORDS[idx(x, y)], False))


def degas_tt():
    # 320 x 480 x 8 with a 256-word TT palette (plain nibbles).
    words = [((i * 7) & 0xF) << 8 | ((i * 3) & 0xF) << 4 | (i & 0xF) for i in range(256)]
    idx = lambda x, y: (x // 2 + y) % 256
    write("degas_tt.pi4", be16(7) + b"".join(be16(w) for w in words) + interleaved(idx, 320, 480, 8))
    write_png("degas_tt.pi4", 320, 480, lambda x, y: tt_rgb(words[idx(x, y)]))


def paintpro():
    # 64034 bytes, medium resolution: 640 x 400 x 2, ST palette.
    words = [0x777, 0x700, 0x007, 0x000] + [0] * 12
    idx = lambda x, y: pattern(y, x, 4)
    write("paintpro.pic", be16(1) + b"".join(be16(w) for w in words) + interleaved(idx, 640, 400, 2))
    write_png("paintpro.pic", 640, 400, lambda x, y: st_rgb(words[idx(x, y)], False))


def neo_raster():
    # raster.neo with RASTER.RST: every line its own 16 colours, except line
    # 7, which has no record and keeps line 6's colours.
    idx = lambda x, y: pattern(x, y, 16)
    header = be16(0) + be16(0) + b"".join(be16(w) for w in ST_WORDS) + bytes(128 - 36)
    write("raster.neo", header + interleaved(idx, 320, 200, 4))

    def line_words(line):
        return [((line + i) % 8) << 8 | ((line // 8 + i) % 8) << 4 | (i % 8) for i in range(16)]

    records = b""
    for line in range(200):
        number = 200 if line == 7 else line  # record for line 7 goes to a line that does not exist
        records += be16(number) + b"".join(be16(w) for w in line_words(line))
    write("RASTER.RST", records)

    def rgb(x, y):
        line = 6 if y == 7 else y
        return st_rgb(line_words(line)[idx(x, y)], False)
    write_png("raster.neo", 320, 200, rgb)


def neo_large():
    # 128128 bytes: $BABE, 640 x 400 x 4.
    idx = lambda x, y: pattern(x, y, 16)
    header = (be16(0xBABE) + be16(0) + b"".join(be16(w) for w in ST_WORDS) + bytes(58 - 36) + be16(640) + be16(400))
    header += bytes(128 - len(header))
    write("large.neo", header + interleaved(idx, 640, 400, 4))
    write_png("large.neo", 640, 400, lambda x, y: st_rgb(ST_WORDS[idx(x, y)], False))


# ---------------------------------------------------------------------------
# Monochrome and gray

WHITE, BLACK = (255, 255, 255), (0, 0, 0)


def doodle():
    bit = lambda x, y: (x // 7 + y // 5) & 1
    write("doodle.art", interleaved(bit, 640, 400, 1))
    write_png("doodle.art", 640, 400, lambda x, y: BLACK if bit(x, y) else WHITE)


def monostar():
    # 37 x 21: lines of (37 + 16) div 16 = 3 words, the first 5 bytes used.
    width, height = 37, 21
    bit = lambda x, y: 1 if (x + 2 * y) % 5 == 0 or x == width - 1 else 0
    lines = b""
    for y in range(height):
        line = bytearray(6)
        for x in range(width):
            if bit(x, y):
                line[x // 8] |= 0x80 >> (x % 8)
        line[5] = 0xFF  # beyond the pixels: never shown
        lines += bytes(line)
    write("monostar.obj", be16(width - 1) + be16(height - 1) + b"\x00\x01" + lines)
    write_png("monostar.obj", width, height, lambda x, y: BLACK if bit(x, y) else WHITE)


def brush():
    bit = lambda x, y: 1 if x == y or x == 7 - y else 0
    write("brush.bru", bytes(bit(x, y) for y in range(8) for x in range(8)))
    write_png("brush.bru", 8, 8, lambda x, y: WHITE if bit(x, y) else BLACK)


def gray(x, y, width, height, top):
    return (x * 3 + y * 5) * top // (width * 3 + height * 5)


def imgscan():
    v = lambda x, y: gray(x, y, 320, 200, 255)
    write("imgscan.rwl", bytes(v(x, y) for y in range(200) for x in range(320)))
    write_png("imgscan.rwl", 320, 200, lambda x, y: (255 - v(x, y),) * 3)


def imagelab():
    width, height = 50, 30
    v = lambda x, y: gray(x, y, width, height, 255)
    write("imagelab.b_w", b"B&W256" + be16(width) + be16(height) + bytes(v(x, y) for y in range(height) for x in range(width)))
    write_png("imagelab.b_w", width, height, lambda x, y: (v(x, y),) * 3)


def printtechnik():
    width, height = 40, 25
    v = lambda x, y: gray(x, y, width, height, 127)
    write("printtechnik.hir", b"\x0f\x0f\x00\x01" + be16(width) + be16(height) + b"\x00\x01"
          + bytes(v(x, y) for y in range(height) for x in range(width)))
    write_png("printtechnik.hir", width, height, lambda x, y: (2 * v(x, y),) * 3)


def imagemanager_im():
    v = lambda x, y: (x * 2 + y) % 256
    write("imagemanager.im", bytes(v(x, y) for y in range(128) for x in range(128)))
    write_png("imagemanager.im", 128, 128, lambda x, y: (v(x, y),) * 3)


# ---------------------------------------------------------------------------
# Colour channels

def level(v, bits):
    # round(v x 255 / (2^bits - 1)); the scales used here have no ties.
    top = (1 << bits) - 1
    return (2 * v * 255 + top) // (2 * top)


def computereyes():
    header = lambda res: b"EYES" + be16(res) + bytes(16)
    r = lambda x, y: x * 63 // 319
    g = lambda x, y: y * 63 // 199
    b = lambda x, y: (x + 2 * y) % 64
    cols = lambda f: bytes(f(x, y) for x in range(320) for y in range(200))
    write("eyes.ce1", header(0) + cols(r) + cols(g) + cols(b))
    write_png("eyes.ce1", 320, 200, lambda x, y: (level(r(x, y), 6), level(g(x, y), 6), level(b(x, y), 6)))

    r5 = lambda x, y: x * 31 // 639
    g5 = lambda x, y: y * 31 // 199
    b5 = lambda x, y: (x + y) % 32
    words = b"".join(be16(r5(x, y) << 10 | g5(x, y) << 5 | b5(x, y)) for x in range(640) for y in range(200))
    write("eyes.ce2", header(1) + words)
    write_png("eyes.ce2", 640, 200, lambda x, y: (level(r5(x, y), 5), level(g5(x, y), 5), level(b5(x, y), 5)))

    v = lambda x, y: (x // 4 + y * 3) % 192
    data = bytearray()
    for x in range(640):
        data += bytes(v(x, 2 * k) for k in range(200))
        data += bytes(v(x, 2 * k + 1) for k in range(200))
    write("eyes.ce3", header(2) + bytes(data))
    # Gray i / 191 of the sRGB scale is the byte round(i x 255 / 191).
    write_png("eyes.ce3", 640, 400, lambda x, y: ((2 * v(x, y) * 255 + 191) // 382,) * 3)


def rgb_intermediate():
    chans = [lambda x, y: x * 15 // 319, lambda x, y: y * 15 // 199, lambda x, y: (x // 4 + y // 4) % 16]
    data = b""
    for f in chans:
        data += bytes(34) + interleaved(f, 320, 200, 4)
    write("intermediate.rgb", data)
    write_png("intermediate.rgb", 320, 200, lambda x, y: tuple(f(x, y) * 17 for f in chans))


def imagemanager_col():
    size = 128
    planes = [lambda x, y: 0x5A, lambda x, y: x * 2, lambda x, y: y * 2, lambda x, y: (x + y) % 256]
    write("imagemanager.col", b"".join(bytes(f(x, y) for y in range(size) for x in range(size)) for f in planes))
    write_png("imagemanager.col", size, size, lambda x, y: (planes[1](x, y), planes[2](x, y), planes[3](x, y)))


def deskpic():
    # 33 x 17 x 4 planes; the palette in VDI pen order (file entry i is
    # hardware register m(i)).
    width, height, planes = 33, 17, 4
    pen = [0, 15, 1, 2, 4, 6, 3, 5, 7, 8, 9, 10, 12, 14, 11, 13]
    registers = [(i * 66, (15 - i) * 66, (i * 250) % 1001) for i in range(16)]  # VDI values 0..1000
    idx = lambda x, y: (x + y * 2) % 16
    pixels = interleaved(idx, width, height, planes)
    palette = b"".join(be16(c) for i in range(16) for c in registers[pen[i]])
    write("deskpic.gfb", b"GF25" + be32(16) + be32(width) + be32(height) + be32(len(pixels)) + pixels + palette)

    def vdi(v):
        # v x 255 / 1000 to the nearest integer, halves to the even one.
        whole, rest = divmod(v * 255, 1000)
        return whole + (1 if rest > 500 or (rest == 500 and whole % 2) else 0)
    write_png("deskpic.gfb", width, height, lambda x, y: tuple(vdi(c) for c in registers[idx(x, y)]))


def main():
    os.makedirs(OUT, exist_ok=True)
    netpbm()
    degas_medium()
    degas_elite()
    degas_tt()
    paintpro()
    neo_raster()
    neo_large()
    doodle()
    monostar()
    brush()
    imgscan()
    imagelab()
    printtechnik()
    imagemanager_im()
    computereyes()
    rgb_intermediate()
    imagemanager_col()
    deskpic()


if __name__ == "__main__":
    sys.exit(main())
