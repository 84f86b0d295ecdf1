#!/usr/bin/env python3
"""Makes the reader fixtures of tests/data/msx: MAG files, a screen dump
with palette variants, and a file for every other MSX reader (dumps, GL,
SR, CMP, STP, PCT, SI2, G9B).

The MAG files are hand-made: the flag bits, flag bytes and pixel words are
written out below as the format's description gives them, and the expected
picture is worked out from those decisions (which unit each flag copies)
and the palette, not by decoding the file. The PNG is written by netpbm's
pnmtopng.

Run from anywhere: python3 tests/data/make_msx.py
"""
import os
import struct
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "msx")


def le16(v):
    return struct.pack("<H", v)


def le32(v):
    return struct.pack("<I", v)


def mag(machine, text, code, flag, mode, x0, y0, x1, y1, palette, flag_a, flag_b, pixels):
    """A MAG file: signature, machine, text part, 0x1A, header and regions."""
    head = b"MAKI02  " + machine + text + b"\x1a"
    flag_a_offset = 32 + len(palette)
    flag_b_offset = flag_a_offset + len(flag_a)
    pixel_offset = flag_b_offset + len(flag_b)
    header = bytes([0, code, flag, mode]) + le16(x0) + le16(y0) + le16(x1) + le16(y1)
    header += le32(flag_a_offset) + le32(flag_b_offset) + le32(len(flag_b))
    header += le32(pixel_offset) + le32(len(pixels))
    return head + header + palette + flag_a + flag_b + pixels


def write_png(name, rows):
    width, height = len(rows[0]), len(rows)
    ppm = b"P6\n%d %d\n255\n" % (width, height) + b"".join(bytes(c for px in row for c in px) for row in rows)
    png = subprocess.run(["pnmtopng"], input=ppm, stdout=subprocess.PIPE, check=True).stdout
    with open(os.path.join(OUT, name + ".png"), "wb") as f:
        f.write(png)


def screen5():
    """MSX Screen 5 (flag 0x54): 16 x 3 pixels, 4 units a line.

    Line 0: flags 0 0 0 0 (flag bytes equal to the zero line above: bits 0 0),
    pixels 0..15. Line 1: flags 4 4 4 4 (bits 1 1, flag B 44 44): a copy of
    line 0. Line 2: flags 0 1 0 0 (bits 1 1, flag B 01^44 = 45, 00^44 = 44):
    a new word, a copy of the unit to its left, two new words.
    """
    # Palette bytes G, R, B; the reader keeps their top 3 bits (V9938 levels).
    palette = b"".join(bytes([(i * 16 + 5) & 255, (255 - i * 16) & 255, (i * 37) & 255]) for i in range(16))
    flag_a = bytes([0b00111100])
    flag_b = bytes([0x44, 0x44, 0x45, 0x44])
    pixels = bytes([0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xFE, 0xDC, 0x10, 0x32, 0x54, 0x76])
    user = b" " + b"Fixture".ljust(18)
    data = mag(b"MSX2", user + b" hand-made", 3, 0x54, 0, 0, 0, 15, 2, palette, flag_a, flag_b, pixels)
    with open(os.path.join(OUT, "screen5.mag"), "wb") as f:
        f.write(data)

    levels = [round(v * 255 / 7) for v in range(8)]

    def color(i):
        g, r, b = palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]
        return (levels[r >> 5], levels[g >> 5], levels[b >> 5])

    line0 = list(range(16))
    line2 = [0xF, 0xE, 0xD, 0xC, 0xF, 0xE, 0xD, 0xC, 1, 0, 3, 2, 5, 4, 7, 6]
    write_png("screen5.mag", [[color(i) for i in line] for line in (line0, line0, line2)])


def pc98_256():
    """A 256-colour picture of another machine (code 0, screen mode 0x80):
    8 x 2 pixels, one byte a pixel, 4 units a line.

    Line 0: flags 0 0 2 2 (bits 0 1, flag B 22): two words, then copies of the
    units two to the left. Line 1: flags 5 5 5 5 (bits 1 1, flag B 55,
    55^22 = 77): each unit copies the unit up and to the left; for unit 0
    that lies before the picture and reads as zero.
    """
    palette = b"".join(bytes([i, 255 - i, i ^ 0x55]) for i in range(256))
    flag_a = bytes([0b01110000])
    flag_b = bytes([0x22, 0x55, 0x77])
    pixels = bytes([0x10, 0x20, 0x30, 0x40])
    data = mag(b"PC98", b" " + b"".ljust(18), 0, 0, 0x80, 0, 0, 7, 1, palette, flag_a, flag_b, pixels)
    with open(os.path.join(OUT, "pc98_256.mag"), "wb") as f:
        f.write(data)

    def color(i):
        return (palette[3 * i + 1], palette[3 * i], palette[3 * i + 2])

    line0 = [0x10, 0x20, 0x30, 0x40, 0x10, 0x20, 0x30, 0x40]
    line1 = [0x00, 0x00, 0x10, 0x20, 0x30, 0x40, 0x10, 0x20]
    write_png("pc98_256.mag", [[color(i) for i in line] for line in (line0, line1)])


def palette_variants():
    """A screen 5 dump (.sr5: the palette file beside it is read first) of
    256 x 212 in 16 colours, with a 256-byte palette file of eight blocks.

    Blocks 0, 2 and 5 are distinct, the others repeat block 0: three
    variants, "Variant 1", "Variant 3" and "Variant 6". The picture shows
    block 0. Palette entries are two bytes: red << 4 | blue, then green,
    3-bit levels shown as round(level x 255 / 7) (V9938).
    """
    width, height = 256, 212
    indexes = [[((x // 16) + (y // 16)) % 16 for x in range(width)] for y in range(height)]
    screen = bytes(indexes[y][x] << 4 | indexes[y][x + 1] for y in range(height) for x in range(0, width, 2))
    end = len(screen) - 1
    with open(os.path.join(OUT, "variants.sr5"), "wb") as f:
        f.write(bytes([0xFE, 0, 0, end & 255, end >> 8, 0, 0]) + screen)

    def block(shift):
        return [((i + shift) % 8, (i // 2 + shift) % 8, (7 - i + shift) % 8) for i in range(16)]

    blocks = [block(0), block(0), block(3), block(0), block(0), block(5), block(0), block(0)]
    with open(os.path.join(OUT, "variants.pl5"), "wb") as f:
        f.write(b"".join(bytes([r << 4 | b, g]) for blk in blocks for (r, g, b) in blk))

    levels = [round(v * 255 / 7) for v in range(8)]
    colors = [(levels[r], levels[g], levels[b]) for (r, g, b) in blocks[0]]
    write_png("variants.sr5", [[colors[i] for i in row] for row in indexes])


# ---------------------------------------------------------------------------
# One file for each other MSX reader, laid out from bytes of a fixed
# pseudo-random sequence (or a small run pattern) by the format's layout; the
# expected picture is decoded here from those bytes by the format's rules.

V9938 = (0, 36, 73, 109, 146, 182, 219, 255)
V9958 = (0, 33, 74, 107, 148, 181, 222, 255)
LEVEL5 = [round(v * 255 / 31) for v in range(32)]
DEFAULT16 = bytes.fromhex("0000 0000 1106 3307 1701 2703 5101 2706 7101 7303 6106 6406 1104 6502 5505 7707")
DEFAULT4 = bytes.fromhex("0000 1104 1106 3307")
TMS9918 = ((0, 0, 0), (1, 1, 1), (62, 184, 73), (116, 208, 125), (89, 85, 224), (128, 118, 241), (185, 94, 81),
           (101, 219, 239), (219, 101, 89), (255, 137, 125), (204, 195, 94), (222, 208, 135), (58, 162, 65),
           (183, 102, 181), (204, 204, 204), (255, 255, 255))
BLACK, WHITE = (0, 0, 0), (255, 255, 255)


def to_linear(v):
    c = v / 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def to_srgb(v):
    c = v * 12.92 if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055
    return int(c * 255 + 0.5)


def mix(a, b):
    """The colour two alternating colours show: their average in linear light."""
    return tuple(to_srgb((to_linear(x) + to_linear(y)) / 2) for x, y in zip(a, b))


def random_bytes(count, seed):
    out = bytearray(count)
    state = seed & 0xFFFFFFFF
    for i in range(count):
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF
        out[i] = (state >> 16) & 0xFF
    return out


def write_file(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(bytes(data))


def write_picture(name, data, width, height, colour_at):
    write_file(name, data)
    write_png(name, [[colour_at(x, y) for x in range(width)] for y in range(height)])


def entry_colours(entries, levels=V9938):
    """Colours of 2-byte palette entries 0RRR0BBB 00000GGG."""
    return [(levels[(entries[i] >> 4) & 7], levels[entries[i + 1] & 7], levels[entries[i] & 7])
            for i in range(0, len(entries), 2)]


def screen8_colour(index):
    return (V9938[(index >> 2) & 7], V9938[index >> 5], V9938[(0, 2, 4, 7)[index & 3]])


def bsave(data, marker=0xFE):
    return bytes([marker]) + struct.pack("<HHH", 0, len(data) - 1, 0) + bytes(data)


def nibble(data, index):
    """4-bit pixel index of packed data, high nibble first."""
    return data[index // 2] >> 4 if index % 2 == 0 else data[index // 2] & 15


def crumb(data, index):
    """2-bit pixel index, bits 7-6 first."""
    return (data[index // 4] >> (6 - 2 * (index % 4))) & 3


def signed6(v):
    return v - 64 if v >= 32 else v


def yjk_row(row, palette=None):
    """Colours of a row of YJK (or, with a palette, YJK+YAE) bytes, groups of 4."""
    out = []
    for g in range(0, len(row), 4):
        group = list(row[g:g + 4])
        n = len(group)
        group += [0] * (4 - n)
        k = signed6((group[0] & 7) | (group[1] & 7) << 3)
        j = signed6((group[2] & 7) | (group[3] & 7) << 3)
        for b in group[:n]:
            if palette is not None and b & 8:
                out.append(palette[b >> 4])
                continue
            y = b >> 3
            clamp = lambda v: max(0, min(31, v))
            blue = int((5 * y - 2 * j - k + 2) / 4)
            out.append((LEVEL5[clamp(y + j)], LEVEL5[clamp(y + k)], LEVEL5[clamp(blue)]))
    return out


def sr_encode(data):
    """The SR run code: runs as 1..15 count bytes or 0, count; literals of 16 and up."""
    out = bytearray()
    i = 0
    while i < len(data):
        run = 1
        while i + run < len(data) and run < 256 and data[i + run] == data[i]:
            run += 1
        if run == 1 and data[i] >= 0x10:
            out.append(data[i])
        elif run <= 15:
            out += bytes([run, data[i]])
        else:
            out += bytes([0, run & 255, data[i]])
        i += run
    return out


def run_pattern(count, seed):
    """count bytes of runs of varied lengths (1 to 300) of varied values."""
    rand = random_bytes(count, seed)
    out = bytearray()
    i = 0
    while len(out) < count:
        length = (1, 2, 7, 15, 16, 40, 256, 300)[rand[i] & 7]
        out += bytes([rand[i + 1]]) * length
        i += 2
    return out[:count]


def pl5_palette():
    """The palette file picture.pl5: 16 valid entries."""
    return bytes(random_bytes(32, 41)[i] & (0x77 if i % 2 == 0 else 0x07) for i in range(32))


def gl_files():
    # Screen 5 rectangle 13 x 5, a row ending inside a byte, palette file beside it.
    pixels = random_bytes((13 * 5 + 1) // 2, 40)
    palette = pl5_palette()
    write_file("picture.pl5", palette)
    colours = entry_colours(palette)
    write_picture("picture.gl5", struct.pack("<HH", 13, 5) + pixels, 13, 5,
                  lambda x, y: colours[nibble(pixels, y * 13 + x)])
    # Screen 6 rectangle 11 x 5, four pixels a byte, the 4-entry start-up palette.
    pixels6 = random_bytes((11 * 5 + 3) // 4, 42)
    colours4 = entry_colours(DEFAULT4)
    write_picture("picture.gl6", struct.pack("<HH", 11, 5) + pixels6, 11, 5,
                  lambda x, y: colours4[crumb(pixels6, y * 11 + x)])
    # Screen 7 rectangle 9 x 6, the 16-entry start-up palette.
    pixels7 = random_bytes((9 * 6 + 1) // 2, 43)
    colours16 = entry_colours(DEFAULT16)
    write_picture("picture.gl7", struct.pack("<HH", 9, 6) + pixels7, 9, 6,
                  lambda x, y: colours16[nibble(pixels7, y * 9 + x)])
    # Screen 8 rectangle 7 x 5, the fixed screen 8 palette.
    pixels8 = random_bytes(7 * 5, 44)
    write_picture("picture.gl8", struct.pack("<HH", 7, 5) + pixels8, 7, 5,
                  lambda x, y: screen8_colour(pixels8[y * 7 + x]))
    # Screen 10 rectangle 6 x 3 (YJK with palette pixels; the start-up palette
    # at V9958 levels), screen 12 rectangle 5 x 3 (YJK): rows end in part groups.
    yae = random_bytes(6 * 3, 45)
    yae_palette = entry_colours(DEFAULT16, V9958)
    rows10 = [yjk_row(yae[y * 6:y * 6 + 6], yae_palette) for y in range(3)]
    write_picture("picture.gla", struct.pack("<HH", 6, 3) + yae, 6, 3, lambda x, y: rows10[y][x])
    yjk = random_bytes(5 * 3, 46)
    rows12 = [yjk_row(yjk[y * 5:y * 5 + 5]) for y in range(3)]
    write_picture("picture.glc", struct.pack("<HH", 5, 3) + yjk, 5, 3, lambda x, y: rows12[y][x])


def run_coded_files():
    # picture.sr5 finds picture.pl5 beside it; the others use the start-up palette.
    colours16 = entry_colours(DEFAULT16)
    for name, width, row_bytes, seed in (("picture.sr5", 256, 128, 50), ("picture.sr7", 512, 256, 51),
                                          ("picture.sr8", 256, 256, 52)):
        screen = run_pattern(row_bytes * 212, seed)
        data = bsave(sr_encode(screen), 0xFD)
        if name.endswith("8"):
            colour = lambda x, y, s=screen: screen8_colour(s[y * 256 + x])
        else:
            colours = entry_colours(pl5_palette()) if name.endswith("5") else colours16
            colour = lambda x, y, s=screen, w=width, c=colours: c[nibble(s, y * w + x)]
        write_picture(name, data, width, 212, colour)

    # CMP: 6 bytes a line, 5 lines, the first 2 stored, the rest as XOR with
    # the line above; groups of a master byte and the mask bytes it names.
    width, lines, keys = 6, 5, 2
    screen = random_bytes(width * lines, 53)
    for i in range(0, len(screen), 5):
        screen[i] = screen[i - width] if i >= keys * width else 0
    coded = bytearray(screen[:keys * width])
    for i in range(keys * width, len(screen)):
        coded.append(screen[i] ^ screen[i - width])
    stream = bytearray()
    for g in range(0, len(coded), 64):
        chunk = coded[g:g + 64]
        masks, master, data = [], 0, bytearray()
        for m in range(0, len(chunk), 8):
            mask = 0
            for bit, b in enumerate(chunk[m:m + 8]):
                if b:
                    mask |= 0x80 >> bit
                    data.append(b)
            if mask:
                master |= 0x80 >> (m // 8)
                masks.append(mask)
        # The master byte, the mask bytes it names, then the bytes the masks take.
        stream += bytes([master]) + bytes(masks) + data
    write_picture("picture.cmp", bytes([width, lines, keys]) + stream, 2 * width, lines,
                  lambda x, y: colours16[nibble(screen, y * 2 * width + x)])


def mono_and_gigascreen_files():
    # STP 10 x 3: two-bit pixels, only their low bit shown (1 black), 2 spare bytes.
    stp = random_bytes((10 * 3 + 3) // 4 + 2, 60)
    write_picture("picture.stp", struct.pack("<HH", 10, 3) + stp, 10, 3,
                  lambda x, y: BLACK if crumb(stp, y * 10 + x) & 1 else WHITE)

    # Dynamic Publisher page 512 x 704: runs and literal groups for its first
    # 40 lines, then the stream ends and the rest stays white (every cut of
    # the file decodes a whole page, so a short stream keeps the sweep cheap);
    # every byte gives its low nibble, then its high nibble, bit 3 first; 1 is black.
    page = run_pattern(512 * 40 // 8, 61)
    stream = bytearray()
    i = 0
    while i < len(page):
        run = 1
        while i + run < len(page) and run < 128 and page[i + run] == page[i]:
            run += 1
        if run >= 3:
            stream += bytes([0x80 | (run - 1), page[i]])
            i += run
        else:
            literal = page[i:i + min(run, 128)]
            stream += bytes([len(literal) - 1]) + literal
            i += len(literal)
    header = b"DYNAMIC PUBLISHER SCREEN".ljust(384, b"\0")

    def pct_colour(x, y):
        if y >= 40:
            return WHITE
        byte = page[(y * 512 + x) // 8]
        nibbles = (byte & 15, byte >> 4)
        bit = (nibbles[(x % 8) // 4] >> (3 - x % 4)) & 1
        return BLACK if bit else WHITE

    write_picture("picture.pct", header + stream, 512, 704, pct_colour)

    # Screen 2 gigascreen: 16 x 24 characters, patterns and colours of two
    # frames; the picture shows the linear-light mixture of both frames' colours.
    # Colour 1 (1, 1, 1) is left out: its mixture with colour 0 is exactly
    # half a byte in every channel, which the program rounds to even (0) and
    # this script's rounding would take up to 1.
    si2 = bytearray([16, 24]) + random_bytes(4 * 3072, 62)
    for frame in (0, 1):
        for i in range(2 + frame * 6144 + 3072, 2 + frame * 6144 + 6144):
            if si2[i] >> 4 == 1:
                si2[i] ^= 0x30
            if si2[i] & 15 == 1:
                si2[i] ^= 0x03

    def si2_colour(x, y):
        index = ((y // 8) * 16 + x // 8) * 8 + y % 8
        numbers = []
        for frame in (0, 1):
            pattern, colours = si2[2 + frame * 6144 + index], si2[2 + frame * 6144 + 3072 + index]
            numbers.append(colours >> 4 if (pattern >> (7 - x % 8)) & 1 else colours & 15)
        return mix(TMS9918[numbers[0]], TMS9918[numbers[1]])

    write_picture("picture.si2", si2, 128, 192, si2_colour)


def pattern_mode_dump(seed, palette):
    """A 14336-byte screen 2/4 dump; palette None leaves an invalid one at $1B80."""
    dump = random_bytes(0x3800, seed)
    dump[0x1B80:0x1BA0] = palette if palette else b"\x88" * 32
    return dump


def pattern_mode_colour(dump, colours):
    def colour(x, y):
        r, c, k = y // 8, x // 8, y % 8
        name = dump[0x1800 + 32 * r + c]
        at = 8 * (256 * (r // 8) + name) + k
        p, col = dump[at], dump[0x2000 + at]
        return colours[col >> 4 if (p >> (7 - x % 8)) & 1 else col & 15]
    return colour


def dump_files():
    # Screen 2: no valid palette in the dump, so the TMS9918 colours.
    sc2 = pattern_mode_dump(70, None)
    write_picture("dump.sc2", bsave(sc2), 256, 192, pattern_mode_colour(sc2, TMS9918))
    # Screen 4: its own palette at $1B80.
    palette = bytes(random_bytes(32, 71)[i] & (0x77 if i % 2 == 0 else 0x07) for i in range(32))
    sc4 = pattern_mode_dump(72, palette)
    write_picture("dump.sc4", bsave(sc4), 256, 192, pattern_mode_colour(sc4, entry_colours(palette)))
    # Screen 3: 64 x 48 blocks, 1536 bytes, TMS9918 colours.
    sc3 = random_bytes(1536, 73)
    write_picture("dump.sc3", bsave(sc3), 64, 48,
                  lambda x, y: TMS9918[nibble(sc3, 2 * (256 * (y // 8) + 8 * (x // 2) + y % 8) + x % 2)])
    colours16 = entry_colours(DEFAULT16)
    # Screen 5: 256 x 212, no room for a palette, so the start-up one.
    sc5 = random_bytes(0x6A00, 74)
    write_picture("dump.sc5", bsave(sc5), 256, 212, lambda x, y: colours16[nibble(sc5, y * 256 + x)])
    # Screen 6: 512 x 212 of 2-bit pixels, the 4-entry start-up palette.
    sc6 = random_bytes(0x6A00, 75)
    colours4 = entry_colours(DEFAULT4)
    write_picture("dump.sc6", bsave(sc6), 512, 212, lambda x, y: colours4[crumb(sc6, y * 512 + x)])
    # Screen 7: 512 x 212 of 4-bit pixels.
    sc7 = random_bytes(0xD400, 76)
    write_picture("dump.sc7", bsave(sc7), 512, 212, lambda x, y: colours16[nibble(sc7, y * 512 + x)])
    # Screen 8: 256 x 212 of 8-bit pixels, the fixed palette.
    sc8 = random_bytes(0xD400, 77)
    write_picture("dump.sc8", bsave(sc8), 256, 212, lambda x, y: screen8_colour(sc8[y * 256 + x]))
    # Screen 10: the whole video memory; its palette at $FA80 (V9958 levels),
    # the sprite list ended at once by Y = 216 at $FA00.
    sca = random_bytes(64160, 78)
    palette10 = bytes(random_bytes(32, 79)[i] & (0x77 if i % 2 == 0 else 0x07) for i in range(32))
    sca[0xFA80:0xFAA0] = palette10
    sca[0xFA00] = 216
    rows10 = [yjk_row(sca[y * 256:y * 256 + 256], entry_colours(palette10, V9958)) for y in range(212)]
    write_picture("dump.sca", bsave(sca), 256, 212, lambda x, y: rows10[y][x])
    # Screen 12: 49152 bytes, 192 rows of YJK.
    scc = random_bytes(49152, 80)
    rows12 = [yjk_row(scc[y * 256:y * 256 + 256]) for y in range(192)]
    write_picture("dump.scc", bsave(scc), 256, 192, lambda x, y: rows12[y][x])


# ---------------------------------------------------------------------------
# G9B files of the V9990: a 16-byte header, 5-bit R, G, B palette entries,
# then the pixels raw or in the block code (compressed by the script's own
# encoder, written from the format's description). Colours: 5-bit levels
# expanded as round(v * 255 / 31).

V9990_RG = (0, 4, 9, 13, 18, 22, 27, 31)
V9990_B = (0, 11, 21, 31)


def g9b(bits, colour_type, width, height, palette, data, compressed=False):
    header = b"G9B" + struct.pack("<HBBBHHB", 11, bits, colour_type, len(palette) // 3, width, height,
                                  1 if compressed else 0)
    return header + struct.pack("<I", len(data))[:3] + bytes(palette) + bytes(data)


def g9b_block(data):
    """One block of the G9B code: flags from bit 7 down, literals and matches."""
    out = bytearray()
    state = {"flag_at": None, "mask": 0}

    def put(bit):
        if state["mask"] == 0:
            state["flag_at"] = len(out)
            out.append(0)
            state["mask"] = 0x80
        if bit:
            out[state["flag_at"]] |= state["mask"]
        state["mask"] >>= 1

    i = 0
    while i < len(data):
        best, distance = 0, 0
        for d in range(1, min(i, 2048) + 1):
            n = 0
            while i + n < len(data) and data[i + n] == data[i + n - d]:
                n += 1
            if n > best:
                best, distance = n, d
        if best >= 2:
            put(1)
            v = best - 1
            for bit in range(v.bit_length() - 2, -1, -1):
                put(1)
                put((v >> bit) & 1)
            put(0)
            o = distance - 1
            if o < 128:
                out.append(o)
            else:
                out.append((o & 0x7F) | 0x80)
                for bit in (10, 9, 8, 7):
                    put((o >> bit) & 1)
            i += best
        else:
            put(0)
            out.append(data[i])
            i += 1
    for _ in range(33):
        put(1)
    while state["mask"]:
        put(1)
    return out


def g9b_compress(data):
    blocks = [data[i:i + 16000] for i in range(0, len(data), 16000)]
    out = bytearray([len(blocks)])
    for block in blocks:
        code = g9b_block(block)
        out += struct.pack("<H", len(code)) + code
    return out


def yuv_row(row):
    """Colours of a row of YUV bytes in groups of 4 (U from bytes 0/1, V from 2/3)."""
    out = []
    for g in range(0, len(row), 4):
        group = list(row[g:g + 4])
        u = signed6((group[0] & 7) | (group[1] & 7) << 3)
        v = signed6((group[2] & 7) | (group[3] & 7) << 3)
        for b in group:
            y = b >> 3
            clamp = lambda c: max(0, min(31, c))
            green = int((5 * y - 2 * v - u + 2) / 4)
            out.append((LEVEL5[clamp(y + v)], LEVEL5[clamp(green)], LEVEL5[clamp(y + u)]))
    return out


def g9b_files():
    def palette_of(count, seed):
        return bytes(b & 31 for b in random_bytes(3 * count, seed))

    def colours_of(palette):
        return [tuple(LEVEL5[c] for c in palette[i:i + 3]) for i in range(0, len(palette), 3)]

    # BP2 10 x 3 (a row of 3 bytes ends in unused pixels), BP4 7 x 3.
    p4 = palette_of(4, 130)
    bp2 = random_bytes(3 * 3, 131)
    write_picture("bp2.g9b", g9b(2, 0, 10, 3, p4, bp2), 10, 3,
                  lambda x, y: colours_of(p4)[crumb(bp2, y * 12 + x)])
    p16 = palette_of(16, 132)
    bp4 = random_bytes(4 * 3, 133)
    write_picture("bp4.g9b", g9b(4, 0, 7, 3, p16, bp4), 7, 3,
                  lambda x, y: colours_of(p16)[nibble(bp4, y * 8 + x)])
    # BP6 5 x 3: one index 0-63 a byte; BD8 6 x 2: GGGRRRBB of the fixed palette.
    p64 = palette_of(64, 134)
    bp6 = bytes(b & 63 for b in random_bytes(15, 135))
    write_picture("bp6.g9b", g9b(8, 0, 5, 3, p64, bp6), 5, 3, lambda x, y: colours_of(p64)[bp6[y * 5 + x]])

    def bd8_colour(i):
        return (LEVEL5[V9990_RG[(i >> 2) & 7]], LEVEL5[V9990_RG[i >> 5]], LEVEL5[V9990_B[i & 3]])

    bd8 = random_bytes(12, 136)
    write_picture("bd8.g9b", g9b(8, 64, 6, 2, b"", bd8), 6, 2, lambda x, y: bd8_colour(bd8[y * 6 + x]))
    # BYJK and BYUV 8 x 2: two groups of four pixels a row.
    yjk = random_bytes(16, 137)
    rows = [yjk_row(yjk[y * 8:y * 8 + 8]) for y in range(2)]
    write_picture("byjk.g9b", g9b(8, 128, 8, 2, b"", yjk), 8, 2, lambda x, y: rows[y][x])
    yuv = random_bytes(16, 138)
    rows_uv = [yuv_row(yuv[y * 8:y * 8 + 8]) for y in range(2)]
    write_picture("byuv.g9b", g9b(8, 192, 8, 2, b"", yuv), 8, 2, lambda x, y: rows_uv[y][x])
    # BD16 5 x 3: little-endian words, blue bits 0-4, red 5-9, green 10-14.
    bd16 = random_bytes(30, 139)

    def bd16_colour(x, y):
        w = bd16[2 * (y * 5 + x)] | bd16[2 * (y * 5 + x) + 1] << 8
        return (LEVEL5[(w >> 5) & 31], LEVEL5[(w >> 10) & 31], LEVEL5[w & 31])

    write_picture("bd16.g9b", g9b(16, 0, 5, 3, b"", bd16), 5, 3, bd16_colour)

    # Compressed BD8 48 x 20 (one block): rows of a repeated stretch with
    # random bytes around it, every third row a copy of the row three above,
    # so the code has literals, short and long matches and distances past 128.
    width, height = 48, 20
    rand = random_bytes(width * height, 140)
    picture = bytearray()
    for y in range(height):
        if y % 3 == 2 and y >= 3:
            picture += picture[-3 * width:-2 * width]
        else:
            row = bytearray(rand[y * width:(y + 1) * width])
            row[10:30] = bytes([row[10]]) * 20
            picture += row
    write_picture("bd8_packed.g9b", g9b(8, 64, width, height, b"", g9b_compress(picture), True), width, height,
                  lambda x, y: bd8_colour(picture[y * width + x]))


def main():
    os.makedirs(OUT, exist_ok=True)
    screen5()
    pc98_256()
    palette_variants()
    gl_files()
    run_coded_files()
    mono_and_gigascreen_files()
    dump_files()
    g9b_files()


if __name__ == "__main__":
    main()
