#!/usr/bin/env python3
"""Makes the Atari Falcon fixtures of tests/data/atari-falcon.

All hand-made: a pattern of RGB565 words or of palette indexes laid out in
the format's bytes as its description gives them; the expected picture is
computed from the pattern (and the palette), not from the file. Packed
forms use the small encoders below or those of make_atari_st_paint.py.

Run from anywhere: python3 tests/data/make_atari_falcon.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_atari_st  # noqa: E402
from make_atari_st import be16, be32, interleaved, write, write_png  # noqa: E402
from make_atari_st_paint import crack_art_pack, line_interleaved, packbits, planar, runs  # noqa: E402

make_atari_st.OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atari-falcon")


def level(v, top):
    return (v * 255 + top // 2) // top


def rgb565(word):
    return (level(word >> 11 & 31, 31), level(word >> 5 & 63, 63), level(word & 31, 31))


def word_pattern(x, y):
    return ((x * 7 + y * 3) & 31) << 11 | ((x * y + x) & 63) << 5 | ((y * 5 + x // 2) & 31)


def word_pixels(width, height, pattern=word_pattern):
    return b"".join(be16(pattern(x, y)) for y in range(height) for x in range(width))


def emit_words(name, header, width, height, pattern=word_pattern):
    write(name, header + word_pixels(width, height, pattern))
    write_png(name, width, height, lambda x, y: rgb565(pattern(x, y)))


def true_colour():
    emit_words("grab.xga", b"", 320, 240)
    emit_words("godpaint.god", be16(0x4734) + be16(37) + be16(11), 37, 11)
    w, h = 21, 13
    pict = b"PICT" + be32(w * h * 2) + be16(198) + be16(w) + be16(h) + bytes(198 - 14)
    head = b"TRUECOLR" + be32(0) + be16(18) + bytes(2) + be16(1)
    size = len(head) + len(pict) + w * h * 2
    head = head[:8] + be32(size) + head[12:]
    emit_words("rembrandt.tcp", head + pict, w, h)
    emit_words("coke.tg1", b"COKE format." + be16(19) + be16(9) + be16(22) + bytes(4), 19, 9)
    emit_words("eggpaint.trp", b"TRUP" + be16(17) + be16(6), 17, 6)
    emit_words("indy.tru", b"Indy" + be16(16) + be16(10) + bytes(248), 16, 10)


def spooky_pack(words):
    """Counts alternating literal and repeat: each run of equal words is its
    first word as a literal and the rest as repeats."""
    out = bytearray()
    counts = 0

    def count(n):
        nonlocal counts
        counts += 1
        return bytes([n]) if n < 255 else bytes([255]) + be16(n - 255)

    pieces = runs(words)
    i = 0
    while i < len(pieces):
        literal = []
        # Single words gather into one literal count.
        while i < len(pieces) and pieces[i][1] == 1:
            literal.append(pieces[i][0])
            i += 1
        repeat = 0
        if i < len(pieces):
            literal.append(pieces[i][0])
            repeat = pieces[i][1] - 1
            i += 1
        out += count(len(literal)) + b"".join(be16(v) for v in literal) + count(repeat)
    return counts, bytes(out)


def spooky():
    w, h = 300, 4

    def pattern(x, y):
        return 0xF800 if y == 1 else 0x07E0 if y == 2 and x > 40 else word_pattern(x, y)
    words = [pattern(x, y) for y in range(h) for x in range(w)]
    counts, data = spooky_pack(words)
    write("spooky.tre", b"tre1" + be16(w) + be16(h) + be32(counts) + data)
    write_png("spooky.tre", w, h, lambda x, y: rgb565(pattern(x, y)))


def falcon_palette(seed):
    regs = [((i * 37 + seed) & 255, (i * 11 + seed * 5) & 255, (255 - i * 3) & 255) for i in range(256)]
    data = b"".join(bytes([r, g, 0, b]) for r, g, b in regs)
    return regs, data


def index_pattern(x, y):
    return (x * 3 + y * 7 + (x * y) // 5) & 255


def paletted():
    regs, pal = falcon_palette(3)
    expect = lambda x, y: regs[index_pattern(x, y)]  # noqa: E731
    write("fuckpaint.pi4", pal + interleaved(index_pattern, 320, 200, 8))
    write_png("fuckpaint.pi4", 320, 200, expect)
    w, h = 48, 10
    write("dune.dg1", bytes([0x44, 0x47, 0x55, 1]) + be16(w) + be16(h) + pal + interleaved(index_pattern, w, h, 8))
    write_png("dune.dg1", w, h, expect)
    header = lambda t, w, h: b"DGC" + bytes([t]) + be16(w) + be16(h) + bytes(2) + pal  # noqa: E731
    write("dune0.dc1", header(0, w, h) + interleaved(index_pattern, w, h, 8))
    write_png("dune0.dc1", w, h, expect)
    w, h = 40, 12

    def banded(x, y):
        return (y // 3 * 40 + (x // 8)) & 255
    planes = planar(interleaved(banded, w, h, 8), 8, (w + 15) // 16)
    for t, unit in ((1, 1), (2, 2), (3, 4)):
        units = [planes[i:i + unit] for i in range(0, len(planes), unit)]
        block = bytearray()
        for value, n in runs(units):
            while n > 0:
                m = min(n, 256 if t == 1 else 65536)
                block += (bytes([m - 1]) if t == 1 else be16(m - 1)) + value
                n -= m
        write("dune%d.dc1" % t, header(t, w, h) + be32(len(block) + 4) + bytes(block))
        write_png("dune%d.dc1" % t, w, h, lambda x, y: regs[banded(x, y)])


def delm_blocks(unpacked, blocks):
    data = unpacked + bytes(blocks * 32000 - len(unpacked))
    # A stride of one 320-pixel line runs down the columns of the planes.
    return [crack_art_pack(data[i * 32000:(i + 1) * 32000], 320) for i in range(blocks)]


def delmpaint():
    regs, pal = falcon_palette(9)
    # Broad bands keep the packed file small: every cut of it is tried against every reader.
    del_pattern = lambda x, y: (y // 30 * 16 + x // 160 + 1) & 255  # noqa: E731
    packed = delm_blocks(pal + interleaved(del_pattern, 320, 240, 8), 3)
    write("delm.del", be32(len(packed[0])) + be32(len(packed[1])) + b"".join(packed))
    write_png("delm.del", 320, 240, lambda x, y: regs[del_pattern(x, y)])
    # Four quarters one below the other; quarter q's colours start at 64 q.
    quarter = lambda x, y: (y // 240 * 64 + x // 160 + y % 240 // 60 * 8) & 255  # noqa: E731
    packed = delm_blocks(pal + interleaved(quarter, 320, 960, 8), 10)
    write("delm.dph", b"".join(be32(len(p)) for p in packed) + b"".join(packed))

    def shown(x, y):
        q = (y // 240) * 2 + x // 320
        return regs[quarter(x % 320, q * 240 + y % 240)]
    write_png("delm.dph", 640, 480, shown)


VDI_PEN = [0, -1, 1, 2, 4, 6, 3, 5, 7, 8, 9, 10, 12, 14, 11, 13]


def vdi_palette(planes, seed):
    """VDI triples in pen order; the colours by hardware register."""
    n = 1 << planes
    triples = [((i * 61 + seed) % 1001, (i * 137 + seed * 3) % 1001, (1000 - i * 59) % 1001) for i in range(n)]
    by_register = [None] * n
    for i, t in enumerate(triples):
        reg = (n - 1 if i == 1 else VDI_PEN[i]) if i < 16 else i
        by_register[reg] = tuple(round(min(v, 1000) * 255 / 1000) for v in t)
    return b"".join(be16(v) for t in triples for v in t), by_register


def depths():
    # TruePaint: the same picture plain (word-interleaved) and packed (line-interleaved).
    w, h, planes = 40, 12, 4
    pal, regs = vdi_palette(planes, 5)
    idx = lambda x, y: (x // 3 + y * 5) & 15  # noqa: E731
    plain = interleaved(idx, w, h, planes)
    def truepaint(name, w, h, comp, data):
        head = b"PNT\0" + bytes([1, 0]) + be16(16) + be16(w) + be16(h) + be16(planes) + be16(comp) + be32(len(data))
        write(name, head + bytes(128 - len(head)) + pal + data)

    for name, comp, data in (("truepaint.tpi", 0, plain),
                             ("prism.pnt", 1, packbits(line_interleaved(plain, planes, (w + 15) // 16)))):
        truepaint(name, w, h, comp, data)
        write_png(name, w, h, lambda x, y: regs[idx(x, y)])
    # Packed data at its bound: 249 pairs 80 55, each repeating 55 129 times,
    # unpack to 32121 bytes, of which 320 x 200 x 4 takes the first 32000.
    # Every plane's bits alternate: pixels 0 and 15 in turn.
    truepaint("prism_bound.pnt", 320, 200, 1, bytes([0x80, 0x55]) * 249)
    write_png("prism_bound.pnt", 320, 200, lambda x, y: regs[15 if x % 2 else 0])
    # Funny Paint, 2 planes with a VDI palette 12 bytes after the planes, and 16 bits.
    w, h = 32, 8
    pal, regs = vdi_palette(2, 9)
    idx = lambda x, y: (x // 4 + y) & 3  # noqa: E731
    head = lambda w, h, p: bytes([0, 0x0A, 0xCF, 0xE2]) + be16(w) + be16(h) + be16(p) + be16(1) + bytes(1)  # noqa: E731
    write("funny2.fun", head(w, h, 2) + interleaved(idx, w, h, 2) + bytes(12) + pal)
    write_png("funny2.fun", w, h, lambda x, y: regs[idx(x, y)])
    write("funny16.fun", head(17, 5, 16) + word_pixels(17, 5) + bytes(12))
    write_png("funny16.fun", 17, 5, lambda x, y: rgb565(word_pattern(x, y)))
    # PixArt: 4 bits (mode 1), 8 bits byte per pixel (mode 0), 16 bits little-endian (mode 2), 24 bits BGR (mode 0).
    w, h = 32, 6
    tri = [((i * 53) & 255, (i * 19 + 7) & 255, (i * 5) & 255) for i in range(256)]
    idx = lambda x, y: (x * 7 + y * 11) & 255  # noqa: E731
    head = lambda mode, bits: b"PIXT" + bytes([0, 2, mode, bits]) + be16(w) + be16(h) + bytes(4)  # noqa: E731
    write("pixart4.pix", head(1, 4) + bytes(c for t in tri[:16] for c in t) + interleaved(lambda x, y: idx(x, y) & 15, w, h, 4))
    write_png("pixart4.pix", w, h, lambda x, y: tri[idx(x, y) & 15])
    write("pixart8.pix", head(0, 8) + bytes(c for t in tri for c in t) + bytes(idx(x, y) for y in range(h) for x in range(w)))
    write_png("pixart8.pix", w, h, lambda x, y: tri[idx(x, y)])

    def rgb555(v):
        return (level(v >> 10 & 31, 31), level(v >> 5 & 31, 31), level(v & 31, 31))
    write("pixart16.pix", head(2, 16) + b"".join(bytes([word_pattern(x, y) & 255, word_pattern(x, y) >> 8])
                                                 for y in range(h) for x in range(w)))
    write_png("pixart16.pix", w, h, lambda x, y: rgb555(word_pattern(x, y)))
    rgb = lambda x, y: ((x * 8) & 255, (y * 40) & 255, (x * y) & 255)  # noqa: E731
    write("pixart24.pix", head(0, 24) + bytes(c for y in range(h) for x in range(w) for c in reversed(rgb(x, y))))
    write_png("pixart24.pix", w, h, rgb)
    # TmS Cranach 8 bits (three tables) and InShape 8-bit gray.
    w, h = 23, 7
    head = b"TMS\0" + be16(812) + be16(w) + be16(h) + be16(8) + be16(3)
    head += bytes(36 - len(head)) + bytes(t[0] for t in tri) + bytes(t[1] for t in tri) + bytes(t[2] for t in tri)
    write("cranach.esm", head + bytes(812 - len(head)) + bytes(idx(x, y) for y in range(h) for x in range(w)))
    write_png("cranach.esm", w, h, lambda x, y: tri[idx(x, y)])
    write("inshape.iim", b"IS_IMAGE" + be16(1) + bytes(2) + be16(w) + be16(h) + bytes(idx(x, y) for y in range(h) for x in range(w)))
    write_png("inshape.iim", w, h, lambda x, y: (idx(x, y),) * 3)
    # Rag-D, 4 planes over ST words, with both extra blocks.
    w, h = 32, 9
    st = [(i * 0x123) & 0x777 for i in range(16)]
    lv = [0, 36, 73, 109, 146, 182, 219, 255]
    idx4 = lambda x, y: (x // 2 + y) & 15  # noqa: E731
    image = interleaved(idx4, w, h, 4)
    head = b"RAG-D!" + be16(0) + be32(w // 8 * (h - 1) * 4) + be16(w) + be16(h - 1) + be16(4) + be32(32)
    head += be16(3) + bytes(6)
    write("ragd.rag", head + b"".join(be16(v) for v in st) + image + bytes(378))
    write_png("ragd.rag", w, h, lambda x, y: tuple(lv[st[idx4(x, y)] >> s & 7] for s in (8, 4, 0)))


def icon():
    """A DEGAS Elite icon as C text (it lies with the Falcon files: text, not a screen)."""
    w, h = 20, 3
    rows = [[0xF0F0, 0xA000], [0x0FF0, 0x5000], [0x8001, 0xF000]]
    values = [v for row in rows for v in row]
    text = "/* DEGAS Elite Icon Definition */\r\n#define ICON_W 0x0014\r\n#define ICON_H\t3\r\n"
    text += "#define ICONSIZE %d\r\nint image[ICONSIZE] =\r\n{ " % len(values)
    text += ",\r\n  ".join("0x%04X" % v if i % 2 else "%d" % v for i, v in enumerate(values)) + " };\r\n"
    write("icon.icn", text.encode())
    bit = lambda x, y: rows[y][x // 16] >> (15 - x % 16) & 1  # noqa: E731
    write_png("icon.icn", w, h, lambda x, y: (0, 0, 0) if bit(x, y) else (255, 255, 255))


def main():
    os.makedirs(make_atari_st.OUT, exist_ok=True)
    true_colour()
    spooky()
    paletted()
    delmpaint()
    depths()
    icon()


if __name__ == "__main__":
    sys.exit(main())
