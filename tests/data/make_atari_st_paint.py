#!/usr/bin/env python3
"""Makes the Atari ST paint-program fixtures of tests/data/atari-st.

Two kinds, as in make_atari_st.py (whose helpers this script uses):
- packed from netpbm: the screen of netpbm_blocks.pi1 (written by ppmtopi1)
  packed by the small encoders below into the DEGAS Elite compressed, Crack
  Art, Imagic, Tiny and Paintworks layouts; the expected picture of each is
  netpbm_blocks.pi1.png (pi1toppm's reading of the .pi1).
- hand-made: a pattern of palette indexes laid out in the format's bytes as
  its description gives them; the expected picture is computed from the
  pattern and the palette, not from the file.

Run from anywhere after make_atari_st.py: python3 tests/data/make_atari_st_paint.py
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_atari_st import OUT, PHOTOS, ST_WORDS, STE_WORDS, be16, interleaved, pattern, sh, st_rgb, write, write_png  # noqa: E402

SCREEN = 32000


def words(values):
    return b"".join(be16(v) for v in values)


def st_palette(seed, ste=False):
    """16 distinct ST (or STE) palette words."""
    mask = 0xF if ste else 0x7
    return [((i * 5 + seed) & mask) << 8 | ((i * 3 + seed * 7) & mask) << 4 | ((i + seed) & mask) for i in range(16)]


# ---------------------------------------------------------------------------
# Plane orders

def line_interleaved(screen, planes, row_words):
    """Word-interleaved screen -> every line as complete plane rows."""
    out = bytearray()
    line = row_words * 2 * planes
    for y in range(len(screen) // line):
        base = y * line
        for k in range(planes):
            for g in range(row_words):
                o = base + (g * planes + k) * 2
                out += screen[o:o + 2]
    return bytes(out)


def planar(screen, planes, row_words):
    """Word-interleaved screen -> whole planes one after another."""
    line = row_words * 2 * planes
    height = len(screen) // line
    out = bytearray()
    for k in range(planes):
        for y in range(height):
            for g in range(row_words):
                o = y * line + (g * planes + k) * 2
                out += screen[o:o + 2]
    return bytes(out)


def runs(data):
    """(value, length) of every run of equal items."""
    out = []
    i = 0
    while i < len(data):
        j = i
        while j < len(data) and data[j] == data[i]:
            j += 1
        out.append((data[i], j - i))
        i = j
    return out


# ---------------------------------------------------------------------------
# Encoders, written from the format descriptions

def run_code(data, literal_max, literal_control, run_max, run_control, run_min):
    """Runs of 3 or more equal bytes as (control, byte), everything else as
    (control, literal bytes); runs shorter than run_min join the literals."""
    out = bytearray()
    literal = bytearray()

    def flush():
        while literal:
            chunk = literal[:literal_max]
            del literal[:literal_max]
            out.append(literal_control(len(chunk)))
            out.extend(chunk)
    for value, length in runs(data):
        if length < 3:
            literal.extend([value] * length)
            continue
        flush()
        while length >= run_min:
            n = min(length, run_max)
            out += bytes([run_control(n), value])
            length -= n
        literal.extend([value] * length)
    flush()
    return bytes(out)


def packbits(data):
    """Control n < 128: n + 1 literal bytes; n > 128: the next byte 257 - n times."""
    return run_code(data, 128, lambda n: n - 1, 128, lambda n: 257 - n, 2)


def paintworks_pack(data):
    """Control c >= 128: c - 128 literal bytes; c < 128: the next byte c times."""
    return run_code(data, 127, lambda n: 128 + n, 127, lambda n: n, 1)


def least_used(data):
    counts = [0] * 256
    for b in data:
        counts[b] += 1
    return min(range(256), key=lambda v: (counts[v], v))


def crack_art_pack(screen, stride=160):
    """Escape codes over the bytes taken stride apart, column after column."""
    order = []
    for column in range(stride):
        order.extend(range(column, SCREEN, stride))
    data = bytes(screen[p] for p in order)
    # Escape values 0 to 2 would be read as the escape itself instead of their run codes.
    counts = [0] * 256
    for b in data:
        counts[b] += 1
    esc = min(range(3, 256), key=lambda v: (counts[v], v))
    counts = [0] * 256
    for b in data:
        counts[b] += 1
    delta = max(range(256), key=lambda v: counts[v])
    out = bytearray([esc, delta]) + be16(stride)
    pieces = runs(data)
    for index, (value, length) in enumerate(pieces):
        if index == len(pieces) - 1 and value == delta:
            out += bytes([esc, 2, 0])  # the rest of the screen
            break
        while length > 0:
            if length < 4 and value != esc:
                out += bytes([value] * length)
                break
            if value == esc and length < 4:
                out += bytes([esc, esc]) * length
                break
            n = min(length, 65536)
            if value == delta and n > 256:
                out += bytes([esc, 2, (n - 1) >> 8, (n - 1) & 255])  # a high byte of 0 would mean "the rest"
            elif n <= 256 and 3 <= n - 1 and n - 1 != esc:
                out += bytes([esc, n - 1, value])
            elif n <= 256:
                out += bytes([esc, 0, n - 1, value])
            else:
                out += bytes([esc, 1, (n - 1) >> 8, (n - 1) & 255, value])
            length -= n
    return bytes(out)


def imagic_pack(screen, esc):
    """Escape codes over the bytes down byte columns."""
    data = bytes(screen[row * 160 + column] for column in range(160) for row in range(200))
    out = bytearray([esc, 2, 2]) + b"made from the format description" + b"\x00"  # a comment: no bytes
    for value, length in runs(data):
        while length > 0:
            if length < 4 and value != esc:
                out += bytes([value] * length)
                break
            if value == esc and length < 4:
                out += bytes([esc, esc]) * length
                break
            if value == 0 and length >= 4:
                n = min(length, 256)
                out += bytes([esc, 2, n - 1])
            elif length >= 257:
                n = min(length, 257 + 256 * 3 + 255)
                k, low = divmod(n - 257, 256)
                out += bytes([esc, 1] + [1] * k + [0, low, value])
            else:
                n = length
                out += bytes([esc, n - 1, value]) if n - 1 >= 3 and n - 1 != esc else bytes([esc, 0, n - 1, value])
            length -= n
    return bytes(out)


def tiny_pack(screen):
    """Control bytes and data words over the words down word columns."""
    data = []
    for w in range(4):
        for group in range(20):
            for row in range(200):
                o = row * 160 + group * 8 + w * 2
                data.append(screen[o] << 8 | screen[o + 1])
    controls = bytearray()
    values = []
    literal = []

    def flush():
        while literal:
            if len(literal) > 128:
                chunk = literal[:1000]
                del literal[:1000]
                controls.append(1)
                controls.extend(be16(len(chunk)))
            else:
                chunk = literal[:]
                del literal[:]
                controls.append(256 - len(chunk))
            values.extend(chunk)
    for value, length in runs(data):
        if length < 2:
            literal.append(value)
            continue
        flush()
        if length <= 127:
            controls.append(length)
        else:
            controls.append(0)
            controls.extend(be16(length))
        values.append(value)
    flush()
    return be16(len(controls)) + be16(len(values)) + bytes(controls) + words(values)


def column_runs(screen):
    """Vertical runs of longwords: (run bytes, data bytes)."""
    longs = [bytes(screen[row * 160 + column * 4: row * 160 + column * 4 + 4])
             for column in range(40) for row in range(200)]
    run_bytes = bytearray()
    data = bytearray()
    for value, length in runs(longs):
        while length > 0:
            n = min(length, 255)
            run_bytes.append(n)
            data.extend(value)
            length -= n
    return bytes(run_bytes), bytes(data)


# ---------------------------------------------------------------------------
# The netpbm screen packed

def from_netpbm():
    # A photo reduced to 40 x 25, enlarged 8 times (flat 8 x 8 blocks, so the
    # packed files stay small) and written by ppmtopi1; pi1toppm reads it back.
    photo = os.path.join(PHOTOS, "astronaut.png")
    pi1_path = os.path.join(OUT, "netpbm_blocks.pi1")
    expected = pi1_path + ".png"
    sh(f"pngtopam '{photo}' | pamscale -xsize 40 -ysize 25 | pnmquant 16 | pnmenlarge 8 | ppmtopi1 > '{pi1_path}'")
    sh(f"pi1toppm '{pi1_path}' | pamdepth 255 | pnmtopng -compression 9 > '{expected}'")
    pi1 = open(pi1_path, "rb").read()
    header, screen = pi1[:34], pi1[34:34 + SCREEN]
    palette = header[2:34]

    def emit(name, data):
        write(name, data)
        shutil.copyfile(expected, os.path.join(OUT, name + ".png"))

    # DEGAS Elite compressed: PackBits per plane row, then the cycling table
    # as 16 words (read back through the same PackBits stream).
    lines = line_interleaved(screen, 4, 20)
    packed = b"".join(packbits(lines[o:o + 40]) for o in range(0, len(lines), 40))
    cycling = words([2, 0, 0, 0, 7, 0, 0, 0, 0, 1, 1, 1, 100, 0, 0, 0])
    emit("netpbm_blocks.pc1", be16(0x8000) + palette + packed + cycling)
    emit("netpbm_blocks.ca1", b"CA" + bytes([1, 0]) + palette + crack_art_pack(screen))
    emit("netpbm_blocks.ic1", b"IMDC" + be16(0) + palette + bytes(64 - 38) + bytes([0xC8, 2, 0x9B])
         + imagic_pack(screen, 0x9B))
    emit("netpbm_blocks.tny", bytes([0]) + palette + tiny_pack(screen))
    # A packed Paintworks screen (kind 1, low resolution): whole planes.
    header = bytearray(128)
    header[4:36] = palette
    header[54:62] = b"ANvision"
    header[62:64] = bytes([ord("A"), 0x80 | (0 << 4) | 1])
    emit("netpbm_blocks.sc0", bytes(header) + paintworks_pack(planar(screen, 4, 20)))


# ---------------------------------------------------------------------------
# Hand-made uncompressed screens

def low_screen(idx):
    return interleaved(idx, 320, 200, 4)


def expect_low(name, pal, idx, ste=False, width=320, height=200):
    write_png(name, width, height, lambda x, y: st_rgb(pal[idx(x, y)], ste))


def gfa_artist():
    pal = st_palette(1)
    idx = lambda x, y: pattern(x, y, 16)
    write("gfa_artist.art", words(pal) + low_screen(idx))
    expect_low("gfa_artist.art", pal, idx)


def sinbad():
    idx = lambda x, y: pattern(y, x, 16)
    write("sinbad.ssb", low_screen(idx) + words(STE_WORDS) + bytes(32768 - SCREEN - 32))
    expect_low("sinbad.ssb", STE_WORDS, idx, ste=True)


def fullscreen_kit():
    # 448 x 274, 224 bytes of pixels and 6 skipped bytes (0xAA) per line.
    pal = st_palette(2)
    idx = lambda x, y: (x // 7 + y // 3) % 16
    lines = b"".join(interleaved(lambda x, _y, y=y: idx(x, y), 448, 1, 4) + b"\xaa" * 6 for y in range(274))
    write("fullscreen.kid", b"KD" + words(pal) + lines)
    expect_low("fullscreen.kid", pal, idx, width=448, height=274)


def cyber_paint():
    width, height = 37, 23
    pal = st_palette(3)
    idx = lambda x, y: (x + 3 * y) % 16
    header = bytearray(128)
    header[0:4] = b"\xff\xff\x00\x00"
    header[4:36] = words(pal)
    header[58:62] = be16(width) + be16(height)
    write("cyber.cel", bytes(header) + interleaved(idx, width, height, 4))
    expect_low("cyber.cel", pal, idx, width=width, height=height)


def dali():
    pal = st_palette(4)
    head = bytes(4) + words(pal) + bytes(128 - 36)
    idx0 = lambda x, y: pattern(x, y, 16)
    write("dali.sd0", head + low_screen(idx0))
    expect_low("dali.sd0", pal, idx0)
    idx1 = lambda x, y: pattern(x, y, 4)
    head1 = bytes(4) + words(pal[:4]) + bytes(128 - 12)
    write("dali.sd1", head1 + interleaved(idx1, 640, 200, 2))
    expect_low("dali.sd1", pal, idx1, width=640, height=200)
    bit = lambda x, y: (x // 9 + y // 4) & 1
    write("dali.sd2", head + interleaved(bit, 640, 400, 1))
    write_png("dali.sd2", 640, 400, lambda x, y: (0, 0, 0) if bit(x, y) else (255, 255, 255))


def graphics_processor():
    pal = st_palette(5)
    idx = lambda x, y: pattern(x + 3, y, 16)
    data = be16(0) + words(pal)
    data += bytes(331 - len(data)) + low_screen(idx)
    write("graphics.pg1", data)
    expect_low("graphics.pg1", pal, idx)


def synthetic_arts():
    pal = [0x000, 0x707, 0x070, 0x777]
    idx = lambda x, y: pattern(x, y + 1, 4)
    # The palette at 32006 overlaps the marker: its first word is always 0.
    data = interleaved(idx, 640, 200, 2) + b"JHSy" + bytes([0, 1]) + words(pal)
    write("synthetic.srt", data + bytes(32038 - len(data)))
    expect_low("synthetic.srt", pal, idx, width=640, height=200)


def art_director():
    # Selection 2 (the low byte of palette 8's last word); palettes 0 and 5
    # distinct and valid too, so three variants are offered; the picture
    # shows the selected palette.
    palettes = [[0] * 16 for _ in range(16)]
    palettes[0] = st_palette(6)
    palettes[2] = ST_WORDS
    palettes[5] = st_palette(7)
    palettes[8][15] = 2
    idx = lambda x, y: pattern(x, y, 16)
    write("artdirector.art", low_screen(idx) + b"".join(words(p) for p in palettes))
    expect_low("artdirector.art", ST_WORDS, idx)


def pablo():
    pal = st_palette(8)
    idx = lambda x, y: pattern(y, x + 1, 16)
    block = bytes([0, 0]) + be16(32036) + words(pal) + low_screen(idx)
    write("pablo.pa3", b"PABLO PACKED PICTURE: Groupe CDND \r\n" + b"32036\r\n" + block)
    expect_low("pablo.pa3", pal, idx)


def vdi(v):
    whole, rest = divmod(v * 255, 1000)
    return whole + (1 if rest > 500 or (rest == 500 and whole % 2) else 0)


def colr():
    # colr.mur with colr.pal beside it: 16 VDI triples in pen order.
    pen = [0, 15, 1, 2, 4, 6, 3, 5, 7, 8, 9, 10, 12, 14, 11, 13]
    registers = [((i * 333) % 1001, (1000 - i * 60), (i * 125) % 1001) for i in range(16)]
    idx = lambda x, y: pattern(x, y, 16)
    write("colr.mur", low_screen(idx))
    write("colr.pal", b"".join(be16(c) for i in range(16) for c in registers[pen[i]]))
    write_png("colr.mur", 320, 200, lambda x, y: tuple(vdi(c) for c in registers[idx(x, y)]))


def colorstar():
    # 32 x 10: (32 + 16) div 16 = 3 groups of 4 words per line, the third
    # (filled with 0xFF) beyond the picture.
    width, height = 32, 10
    values = [0x000, 0x777, 0x700, 0x070, 0x007, 0x770, 0x707, 0x077, 0x111, 0x222, 0x333, 0x444, 0x555, 0x666,
              0x123, 1911]
    idx = lambda x, y: (x // 3 + y) % 16
    text = b"".join(b"%d\r\n" % v for v in values)
    planes = b"".join(interleaved(lambda x, _y, y=y: idx(x, y), width, 1, 4) + b"\xff" * 8 for y in range(height))
    write("colorstar.obj", text + be16(width - 1) + be16(height - 1) + be16(4) + planes)
    expect_low("colorstar.obj", values, idx, width=width, height=height)


# ---------------------------------------------------------------------------
# Hand-made packed screens

def block_pattern(x, y, n):
    """Few changes down a column, so the vertical runs are long."""
    return (x // 16 + y // 25 + (x * 7 // 320) * (y // 50)) % n


def dali_packed():
    for name, width, height, planes, npal in (("dali.lpk", 320, 200, 4, 16), ("dali.mpk", 640, 200, 2, 4),
                                              ("dali.hpk", 640, 400, 1, 2)):
        pal = st_palette(9)[:npal]
        idx = lambda x, y: block_pattern(x, y, 1 << planes)
        run_bytes, data = column_runs(interleaved(idx, width, height, planes))
        write(name, words(pal) + bytes(32 - 2 * npal) + b"%d\r\n%d\r\n" % (len(run_bytes), len(data))
              + run_bytes + data)
        expect_low(name, pal, idx, width=width, height=height)


def zz_rough():
    pal = st_palette(10)
    idx = lambda x, y: block_pattern(y, x, 16)
    run_bytes, data = column_runs(low_screen(idx))
    write("zzrough.rgh", b"(c)Q.VORTESK" + b"%d\r\n" % len(run_bytes) + words(pal) + run_bytes + data)
    expect_low("zzrough.rgh", pal, idx)


def ezart():
    pal = st_palette(11)
    idx = lambda x, y: block_pattern(x, y, 16)
    lines = line_interleaved(low_screen(idx), 4, 20)
    write("ezart.eza", b"EZ" + bytes(2) + words(pal) + bytes(44 - 36) + packbits(lines))
    expect_low("ezart.eza", pal, idx)


# ---------------------------------------------------------------------------
# Line palettes

def gfa_1000():
    idx = lambda x, y: pattern(x, y, 16)
    main = st_palette(12)
    line_pals = [st_palette(20 + i) for i in range(69)]
    data = be16(4) + bytes(2) + low_screen(idx) + words(main) + b"".join(words(p) for p in line_pals)
    write("gfa1000.art", data + bytes(34360 - len(data)))
    # Opened with "1000-Colors ON": line y takes line palette (y + 5) div 3.
    write_png("gfa1000.art", 320, 200, lambda x, y: st_rgb(line_pals[(y + 5) // 3][idx(x, y)], False))


def palette_master():
    idx = lambda x, y: pattern(x, y + 2, 16)
    pals = [st_palette(40 + i, ste=True) for i in range(100)]
    data = low_screen(idx) + bytes(32768 - SCREEN) + b"".join(words(p) for p in pals) + be16(0xFFFF)
    write("palettemaster.art", data + bytes(36864 - len(data)))
    write_png("palettemaster.art", 320, 200, lambda x, y: st_rgb(pals[y // 2][idx(x, y)], True))


def srgb_to_linear(f):
    return f / 12.92 if f <= 0.04045 else ((f + 0.055) / 1.055) ** 2.4


def linear_to_byte(v):
    e = v * 12.92 if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055
    return max(0, min(255, round(e * 255)))


def highres_medium():
    # 400 lines of 2 planes; line 2y is frame 1, 2y + 1 frame 2 of output line
    # y; each half-line has 35 palette words, register i reloaded at staggered places.
    p = lambda x, y: (x // 3 + y) % 4
    q = lambda x, y: (x // 5 + 2 * y + 1) % 4
    pixel = lambda x, line: p(x, line // 2) if line % 2 == 0 else q(x, line // 2)
    pal = [[((y * 3 + i) % 8) << 8 | ((i * 5 + h) % 8) << 4 | ((y + i * 2) % 8) for i in range(35)]
           for y in range(200) for h in range(2)]
    data = interleaved(pixel, 640, 400, 2) + b"".join(words(w) for w in pal)
    write("highres.hrm", data)

    def index(x, v):
        return [((x + 80) // 80) * 4 - 1, ((x + 72) // 80) * 4, ((x + 40) // 80) * 4 + 1, ((x + 32) // 80) * 4 + 2][v]

    def linear(word):
        return [srgb_to_linear(((word >> s) & 7) / 7) for s in (8, 4, 0)]

    def rgb(x, y):
        a = linear(pal[2 * y][index(x, p(x, y))])
        b = linear(pal[2 * y + 1][index(x, q(x, y))])
        return tuple(linear_to_byte((a[c] + b[c]) / 2) for c in range(3))
    write_png("highres.hrm", 640, 200, rgb)


def main():
    os.makedirs(OUT, exist_ok=True)
    from_netpbm()
    gfa_artist()
    sinbad()
    fullscreen_kit()
    cyber_paint()
    dali()
    graphics_processor()
    synthetic_arts()
    art_director()
    pablo()
    colr()
    colorstar()
    dali_packed()
    zz_rough()
    ezart()
    gfa_1000()
    palette_master()
    highres_medium()


if __name__ == "__main__":
    sys.exit(main())
