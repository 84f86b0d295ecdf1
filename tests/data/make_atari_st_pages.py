#!/usr/bin/env python3
"""Makes the reader fixtures of tests/data/atari-st for GEM bit images,
UIMG, Canvas and the packed monochrome pages (STAD, Public Painter,
MegaPaint, Calamus, PaintShop, Picworks).

Every file is hand-made: a pattern of palette indexes, bits or channel
levels is laid out in the format's bytes as its description gives them and
packed by the small encoders below; the expected picture is computed from
the pattern and the palette, never from the file. The one-plane GEM file is
also read by netpbm's gemtopnm, which must give the same picture.

Run from anywhere: python3 tests/data/make_atari_st_pages.py
"""
import os
import struct
import subprocess
import sys

from make_atari_st import BLACK, OUT, WHITE, be16, be32, interleaved, pattern, st_rgb, write, write_png

ST_LEVELS = [0, 36, 73, 109, 146, 182, 219, 255]
GEM_COLOURS = [(255, 255, 255), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255),
               (0, 255, 255), (170, 170, 170), (85, 85, 85), (170, 0, 0), (0, 170, 0), (170, 170, 0),
               (0, 0, 170), (170, 0, 170), (0, 170, 170), (0, 0, 0)]
PEN = [0, 15, 1, 2, 4, 6, 3, 5, 7, 8, 9, 10, 12, 14, 11, 13]  # VDI pen -> register, 16 colours


def vdi(v):
    # v x 255 / 1000 to the nearest integer, halves to the even one.
    whole, rest = divmod(v * 255, 1000)
    return whole + (1 if rest > 500 or (rest == 500 and whole % 2) else 0)


def level(v, bits):
    top = (1 << bits) - 1
    return (2 * v * 255 + top) // (2 * top)


def bits_to_bytes(bit, width, height):
    """Rows of (width + 7) div 8 bytes, the leftmost pixel in the top bit."""
    out = bytearray()
    for y in range(height):
        row = bytearray((width + 7) // 8)
        for x in range(width):
            if bit(x, y):
                row[x // 8] |= 0x80 >> (x % 8)
        out += row
    return bytes(out)


def mono_png(name, width, height, bit):
    write_png(name, width, height, lambda x, y: BLACK if bit(x, y) else WHITE)


# ---------------------------------------------------------------------------
# GEM

def gem_header(planes, width, height, extension=b"", pattern_length=2, pixel=(372, 372), version=1):
    words = 8 + len(extension) // 2
    return struct.pack(">8H", version, words, planes, pattern_length, pixel[0], pixel[1], width, height) + extension


def gem_rows(rows):
    """Each plane row as one literal run (0x80, n, bytes)."""
    out = bytearray()
    for row in rows:
        out += bytes([0x80, len(row)]) + row
    return bytes(out)


def line_interleaved(value, width, height, planes):
    """Plane rows of (width + 7) div 8 bytes, line by line, plane 0 first."""
    rows = []
    for y in range(height):
        for k in range(planes):
            rows.append(bits_to_bytes(lambda x, _y: (value(x, y) >> k) & 1, width, 1))
    return rows


def gem_mono():
    # 40 x 12, one plane, pattern length 2: every kind of run netpbm knows.
    width, height = 40, 12
    rows = {}
    # line 0: the pattern AA 55 twice, then a literal run of one byte
    data = bytearray([0x00, 0x02, 0xAA, 0x55, 0x80, 0x01, 0x3C])
    rows[0] = bytes([0xAA, 0x55, 0xAA, 0x55, 0x3C])
    # lines 1-3: a line repeat of 3 over a white run of 2 and a black run of 3
    data += bytes([0x00, 0x00, 0xFF, 0x03, 0x02, 0x83])
    for y in (1, 2, 3):
        rows[y] = bytes([0x00, 0x00, 0xFF, 0xFF, 0xFF])
    # lines 4-11: literal rows of a diagonal pattern, line 9 repeated 3 times
    for y in range(4, 10):
        row = bits_to_bytes(lambda x, _y: (x + y) % 7 == 0, width, 1)
        rows[y] = row
        if y == 9:
            data += bytes([0x00, 0x00, 0xFF, 0x03])
            rows[10] = rows[11] = row
        data += bytes([0x80, len(row)]) + row
    write("gem_mono.img", gem_header(1, width, height) + bytes(data))
    bit = lambda x, y: (rows[y][x // 8] >> (7 - x % 8)) & 1
    mono_png("gem_mono.img", width, height, bit)
    # netpbm reads the file the same way.
    netpbm = subprocess.run(["gemtopnm", os.path.join(OUT, "gem_mono.img")], capture_output=True, check=True).stdout
    magic, size, body = netpbm.split(b"\n", 2)
    assert (magic, size) == (b"P4", b"%d %d" % (width, height)) and body == b"".join(rows[y] for y in range(height))


def gem_plain4():
    width, height = 36, 10
    value = lambda x, y: pattern(x, y, 16)
    write("gem_plain4.img", gem_header(4, width, height) + gem_rows(line_interleaved(value, width, height, 4)))
    write_png("gem_plain4.img", width, height, lambda x, y: GEM_COLOURS[value(x, y)])


def gem_gray8():
    width, height = 24, 8
    value = lambda x, y: (x * 11 + y * 29) % 256

    def gray(i):
        b = 255 - i
        return int("{:08b}".format(b)[::-1], 2)
    write("gem_gray8.img", gem_header(8, width, height) + gem_rows(line_interleaved(value, width, height, 8)))
    write_png("gem_gray8.img", width, height, lambda x, y: (gray(value(x, y)),) * 3)


def gem_ximg4():
    # XIMG with 16 VDI triples in file order (no pen reordering).
    width, height = 33, 9
    value = lambda x, y: pattern(x, y, 16)
    colours = [(i * 66, (15 - i) * 66, (i * 250) % 1001) for i in range(16)]
    extension = b"XIMG" + be16(0) + b"".join(be16(c) for rgb in colours for c in rgb)
    write("gem_ximg4.ximg", gem_header(4, width, height, extension) + gem_rows(line_interleaved(value, width, height, 4)))
    write_png("gem_ximg4.ximg", width, height, lambda x, y: tuple(vdi(c) for c in colours[value(x, y)]))


def gem_ximg24():
    # 24 planes: the decoded rows read as consecutive R, G, B bytes.
    width, height = 16, 5
    rgb = lambda x, y: (x * 16, y * 50, (x * y * 7) % 256)
    chunky = b"".join(bytes(rgb(x, y)) for y in range(height) for x in range(width))
    # 24 plane rows of 2 bytes per line hold the 48 bytes of one line.
    rows = [chunky[i:i + 2] for i in range(0, len(chunky), 2)]
    write("gem_ximg24.ximg", gem_header(24, width, height, b"XIMG" + be16(0)) + gem_rows(rows))
    write_png("gem_ximg24.ximg", width, height, rgb)


def gem_sttt():
    # STTT of 8 planes, read as 4 whole planes one after another.
    width, height = 32, 6
    words = [0x000, 0x700, 0x070, 0x007, 0x770, 0x707, 0x077, 0x777,
             0x111, 0x222, 0x333, 0x444, 0x555, 0x666, 0x123, 0x321]
    value = lambda x, y: (x // 3 + y * 5) % 16
    planes = b"".join(bits_to_bytes(lambda x, y: (value(x, y) >> k) & 1, width, height) for k in range(4))
    # The decoder fills lines of 4 plane rows in order: feed the planes' bytes in that order.
    row = (width + 7) // 8
    rows = [planes[i:i + row] for i in range(0, len(planes), row)]
    extension = b"STTT" + be16(16) + b"".join(be16(w) for w in words)
    write("gem_sttt.img", gem_header(8, width, height, extension) + gem_rows(rows))
    write_png("gem_sttt.img", width, height, lambda x, y: st_rgb(words[value(x, y)], False))


def gem_hyperpaint():
    width, height = 20, 7
    words = [0x777, 0x700, 0x070, 0x000]
    value = lambda x, y: pattern(x, y, 4)
    extension = b"\x00\x80" + b"".join(be16(w) for w in words)
    write("gem_hyperpaint.img", gem_header(2, width, height, extension) + gem_rows(line_interleaved(value, width, height, 2)))
    write_png("gem_hyperpaint.img", width, height, lambda x, y: st_rgb(words[value(x, y)], False))


def gem_timg16():
    # TIMG of 16 planes: plane k is bit k of red (0-4), green (5-10), blue (11-15).
    width, height = 18, 6
    rgb = lambda x, y: (x % 32, (x + 3 * y) % 64, (y * 5) % 32)
    value = lambda x, y: rgb(x, y)[0] | rgb(x, y)[1] << 5 | rgb(x, y)[2] << 11
    write("gem_timg16.img", gem_header(16, width, height, b"TIMG") + gem_rows(line_interleaved(value, width, height, 16)))
    write_png("gem_timg16.img", width, height,
              lambda x, y: (level(rgb(x, y)[0], 5), level(rgb(x, y)[1], 6), level(rgb(x, y)[2], 5)))


def gem_ventura():
    width, height = 13, 7
    rgb = lambda x, y: (x * 19, y * 36, (x + y) * 10)
    triples = [bytes(reversed(rgb(x, y))) for y in range(height) for x in range(width)]
    data = bytearray()
    for i in range(0, len(triples), 40):
        chunk = triples[i:i + 40]
        data += bytes([0x80, len(chunk)]) + b"".join(chunk)
    write("gem_ventura.img", gem_header(24, width, height, b"\x00\x03") + bytes(data))
    write_png("gem_ventura.img", width, height, rgb)


# ---------------------------------------------------------------------------
# UIMG

def uimg_bp4():
    # ST palette words, 4 interleaved planes.
    width, height = 32, 10
    words = [0x000, 0x700, 0x070, 0x007, 0x770, 0x707, 0x077, 0x777,
             0x111, 0x222, 0x333, 0x444, 0x555, 0x666, 0x123, 0x321]
    value = lambda x, y: pattern(x, y, 16)
    header = b"UIMG\x01\x00\x00\x01" + bytes([4, 0]) + be16(width) + be16(height)
    write("uimg.bp4", header + b"".join(be16(w) for w in words) + interleaved(value, width, height, 4))
    write_png("uimg.bp4", width, height, lambda x, y: st_rgb(words[value(x, y)], False))


def uimg_c08():
    # Falcon registers, one byte per pixel.
    width, height = 21, 11
    registers = [(i, (i * 3) % 256, (255 - i)) for i in range(256)]
    value = lambda x, y: (x * 13 + y * 7) % 256
    header = b"UIMG\x01\x00\x00\x03" + bytes([8, 1]) + be16(width) + be16(height)
    palette = b"".join(bytes([r, g, 0, b]) for r, g, b in registers)
    write("uimg.c08", header + palette + bytes(value(x, y) for y in range(height) for x in range(width)))
    write_png("uimg.c08", width, height, lambda x, y: registers[value(x, y)])


# ---------------------------------------------------------------------------
# Canvas

CANVAS_WORDS = [0x000, 0x700, 0x070, 0x007, 0x770, 0x707, 0x077, 0x777,
                0x111, 0x222, 0x333, 0x444, 0x555, 0x666, 0x123, 0x321]


def canvas_value(x, y):
    # Plain lines at the top, which runs write; a pattern below, which the rest data holds.
    if y < 10:
        return 5
    return (y // 8) % 16 if y < 150 else pattern(x, y, 16)


def canvas_runs():
    """Run data for the 320 x 200 x 4 screen of canvas_value."""
    screen = interleaved(canvas_value, 320, 200, 4)
    groups = [screen[i:i + 8] for i in range(0, len(screen), 8)]
    data = bytearray()
    # A wrong group over groups 0-9 first: the later runs write over it.
    data += be16(9) + be16(0) + bytes(8)
    start = 0
    while start < 150 * 20:
        end = start
        while end < 150 * 20 and groups[end] == groups[start]:
            end += 1
        data += be16(end - start - 1) + be16(start) + groups[start]
        start = end
    data += be16(0xFFFF) + bytes(2 + 8)
    for g in range(150 * 20, len(groups)):
        data += groups[g]
    return bytes(data)


def band_data(band_words, palettes):
    """50 band words, filler to 848, then the palettes stored backwards."""
    out = bytearray(b"".join(be16(w) for w in band_words))
    out += bytes(848 - len(out))
    for palette in reversed(palettes):
        out += bytes(c for rgb in palette for c in rgb)
    return bytes(out)


def band_palette(band):
    return [((i + band) % 8, (i * 3) % 8, (band * 5 + i) % 8) for i in range(16)]


def band_rgb(palettes_by_band):
    def rgb(x, y):
        palette = palettes_by_band[y // 4]
        register = canvas_value(x, y)
        entry = PEN.index(register)
        return tuple(ST_LEVELS[c & 7] for c in palette[entry])
    return rgb


def canvas_bands():
    # Bands 2 and 7-9 have no palette of their own and keep the one before.
    words = [0xFFFF if band in (2, 7, 8, 9) else band for band in range(50)]
    own = [band for band in range(50) if words[band] != 0xFFFF]
    by_band = []
    for band in range(50):
        by_band.append(band_palette(band) if words[band] != 0xFFFF else by_band[-1])
    return band_data(words, [band_palette(b) for b in own]), by_band


def canvas_cpt():
    header = b"".join(be16(w) for w in CANVAS_WORDS) + be16(0)
    write("canvas.cpt", header + canvas_runs())
    bands, by_band = canvas_bands()
    write("canvas.hbl", bands)
    write_png("canvas.cpt", 320, 200, band_rgb(by_band))


def canvas_ful():
    bands, by_band = canvas_bands()
    header = b"".join(be16(w) for w in CANVAS_WORDS) + be16(0)
    write("canvas.ful", bands + bytes(608) + header + canvas_runs())
    write_png("canvas.ful", 320, 200, band_rgb(by_band))


# ---------------------------------------------------------------------------
# Monochrome pages

def mono_screen_bit(x, y):
    return 1 if (x // 128 + y // 16) % 3 == 0 or y < 4 or (300 <= x < 340) or (y >= 380 and x % 7 == y % 5) else 0


def mono_screen(height=400):
    return bits_to_bytes(mono_screen_bit, 640, height)


def runs(data):
    """(byte, count) runs of a byte string."""
    out = []
    for b in data:
        if out and out[-1][0] == b:
            out[-1][1] += 1
        else:
            out.append([b, 1])
    return out


def stad_pack(data, fill_marker, fill, run_marker):
    out = bytearray()
    for b, n in runs(data):
        while n > 0:
            k = min(n, 256)
            if b == fill and k >= 3:
                out += bytes([fill_marker, k - 1])
            elif k >= 4 or b in (fill_marker, run_marker):
                out += bytes([run_marker, b, k - 1])
            else:
                out += bytes([b] * k)
            n -= k
    return bytes(out)


def stad():
    screen = mono_screen()
    header = lambda magic: magic + bytes([0xCB, 0x00, 0xCC])
    write("stad_rows.pac", header(b"pM85") + stad_pack(screen, 0xCB, 0x00, 0xCC))
    columns = bytes(screen[row * 80 + col] for col in range(80) for row in range(400))
    write("stad_columns.pac", header(b"pM86") + stad_pack(columns, 0xCB, 0x00, 0xCC))
    mono_png("stad_rows.pac", 640, 400, mono_screen_bit)
    mono_png("stad_columns.pac", 640, 400, mono_screen_bit)


def public_painter():
    screen = mono_screen()
    escape = 0x9B
    out = bytearray([escape, 0x00])
    for b, n in runs(screen):
        while n > 0:
            k = min(n, 256)
            if k >= 4 or b == escape:
                out += bytes([escape, k - 1, b])
            else:
                out += bytes([b] * k)
            n -= k
    write("publicpainter.cmp", bytes(out))
    mono_png("publicpainter.cmp", 640, 400, mono_screen_bit)


def page_bit(x, y):
    return 1 if (x + y) % 9 == 0 or x < 3 or (y > 10 and (x // 4) % 3 == 0) else 0


def megapaint():
    # Packed (negative width word), filled with zeros to a multiple of 256.
    width, height = 50, 20
    data = bits_to_bytes(page_bit, width, height)
    out = bytearray()
    for b, n in runs(data):
        if b in (0x00, 0xFF):
            while n > 0:
                k = min(n, 256)
                out += bytes([b, k - 1])
                n -= k
        else:
            out += bytes([b] * n)
    body = be16(-(width - 1)) + be16(height - 1) + bytes(out)
    body += bytes(-len(body) % 256)
    write("megapaint.bld", body)
    mono_png("megapaint.bld", width, height, page_bit)


def calamus():
    width, height = 45, 17
    data = bits_to_bytes(page_bit, width, height)
    out = bytearray()
    literal = bytearray()

    def flush():
        while literal:
            chunk = literal[:128]
            out.extend(bytes([len(chunk) - 1]) + chunk)
            del literal[:128]
    for b, n in runs(data):
        if n >= 3:
            flush()
            while n > 0:
                k = min(n, 128)
                out.extend(bytes([k + 127, b]))
                n -= k
        else:
            literal.extend(bytes([b] * n))
    flush()
    header = b"CALAMUSCRG" + bytes(4) + be32(42 + len(out) - 24) + bytes(2) + be32(width) + be32(height)
    header += bytes(38 - len(header)) + be32(len(out))
    write("calamus.crg", header + bytes(out))
    mono_png("calamus.crg", width, height, page_bit)


def paintshop_da4():
    bit = lambda x, y: mono_screen_bit(x, y % 400) ^ (1 if y >= 400 and x < 100 else 0)
    write("paintshop.da4", bits_to_bytes(bit, 640, 800))
    mono_png("paintshop.da4", 640, 800, bit)


def paintshop_psc():
    # 27 x 40 (4 bytes per line): every operation but 99.
    width, height = 27, 40
    lines, out = [], bytearray()

    def add(op, operands, produced):
        out.extend(bytes([op]) + bytes(operands))
        lines.extend(produced)
    add(110, [0x81, 0x42, 0x24, 0x18], [bytes([0x81, 0x42, 0x24, 0x18])])
    add(10, [2], [lines[-1]] * 3)
    add(0, [], [bytes(4)])
    add(200, [], [bytes([0xFF] * 4)])
    add(100, [0xAA], [bytes([0xAA] * 4)])
    add(102, [0x0F, 0xF0], [bytes([0xF0, 0x0F, 0xF0, 0x0F])])
    add(10, [30], [lines[-1]] * 31)
    add(110, [1, 2, 3, 4], [bytes([1, 2, 3, 4])])
    assert len(lines) == height
    header = b"tm89PS" + bytes(4) + be16(width - 1) + be16(height - 1)
    write("paintshop.psc", header + bytes(out) + b"\xff")
    bit = lambda x, y: (lines[y][x // 8] >> (7 - x % 8)) & 1
    mono_png("paintshop.psc", width, height, bit)


def picworks():
    screen = mono_screen()
    groups = [screen[i:i + 8] for i in range(0, len(screen), 8)]
    # Literal groups up to a run of equal groups make one record; the groups
    # after the last record are the plain tail.
    records, data, literal, i = [], bytearray(), [], 0
    while i < len(groups):
        j = i
        while j < len(groups) and groups[j] == groups[i]:
            j += 1
        if j - i >= 2:
            records.append((len(literal), j - i))
            data += b"".join(literal) + groups[i]
            literal, i = [], j
        else:
            literal.append(groups[i])
            i += 1
    tail = b"".join(literal)
    out = be16(len(records)) + bytes(2) + b"".join(be16(c) + be16(r) for c, r in records) + bytes(data) + tail
    write("picworks.cp3", out)
    mono_png("picworks.cp3", 640, 400, mono_screen_bit)


def main():
    os.makedirs(OUT, exist_ok=True)
    gem_mono()
    gem_plain4()
    gem_gray8()
    gem_ximg4()
    gem_ximg24()
    gem_sttt()
    gem_hyperpaint()
    gem_timg16()
    gem_ventura()
    uimg_bp4()
    uimg_c08()
    canvas_cpt()
    canvas_ful()
    stad()
    public_painter()
    megapaint()
    calamus()
    paintshop_da4()
    paintshop_psc()
    picworks()


if __name__ == "__main__":
    sys.exit(main())
