#!/usr/bin/env python3
"""Hand-made reader fixtures of ZX screens that only this script writes:
Timex hi-res screens with three video mode bytes (and one of them again
under the ElementZX name ".thr"), a tricolour file read under both of its
extensions, a two-frame hi-res file whose frames name different colours,
and a file for every other screen reader of the family (ZX screens, Next,
ZX Evolution, Scorpion GMX, ElementZX, Spectra, ATM Turbo).

Each native file is laid out from a pixel pattern as its format describes
it; the expected picture (NAME.EXT.png) is computed here from the same
pattern and the colours the format names, and written through netpbm's
pnmtopng. Nothing is read back from the native files.

    python3 tests/data/make_zx_screens.py
"""
import os
import struct
import subprocess

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "zx")


def line_offset(y):
    """Offset of pixel line y in a ZX bitmap (interleaved thirds)."""
    return ((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2)


def full_colour(n):
    """ZX colour number 0..7 at full intensity: bit 0 blue, bit 1 red, bit 2 green."""
    return (255 if n & 2 else 0, 255 if n & 4 else 0, 255 if n & 1 else 0)


def to_linear(v):
    c = v / 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def to_srgb(v):
    c = v * 12.92 if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055
    return int(c * 255 + 0.5)


def mix(a, b):
    """The colour two alternating colours show: their average in linear light."""
    return tuple(to_srgb((to_linear(x) + to_linear(y)) / 2) for x, y in zip(a, b))


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(bytes(data))


def write_png(name, width, height, colour_at):
    rows = bytearray()
    for y in range(height):
        for x in range(width):
            rows += bytes(colour_at(x, y))
    ppm = b"P6\n%d %d\n255\n" % (width, height) + bytes(rows)
    png = subprocess.run(["pnmtopng"], input=ppm, stdout=subprocess.PIPE, check=True).stdout
    with open(os.path.join(HERE, name + ".png"), "wb") as f:
        f.write(png)


def hires_bytes(bit_at, mode):
    """A 12289-byte hi-res screen: even byte columns, odd byte columns, mode byte."""
    data = bytearray(12289)
    for y in range(192):
        for x in range(512):
            if bit_at(x, y):
                column = x >> 3
                data[(column & 1) * 6144 + line_offset(y) + (column >> 1)] |= 0x80 >> (x & 7)
    data[12288] = mode
    return data


def hires_pattern(x, y):
    # Diagonal stripes with a solid ink block at the top left and a lone
    # ink pixel at the bottom right.
    if x < 24 and y < 8:
        return True
    if (x, y) == (511, 191):
        return True
    return ((x + 2 * y) // 5) % 3 == 0


def frame2_pattern(x, y):
    return ((x // 7) + (y // 3)) % 2 == 0


# ---------------------------------------------------------------------------
# One file for every reader of the ZX screen family that had none: each laid
# out from bytes of a fixed pseudo-random sequence by its format's layout,
# the expected picture decoded here from those bytes by the format's rules
# with the default "Linear" palette type (normal level 188, bright 255) and,
# for two-frame files, the "Standard" pair levels of that type.

NORMAL, BRIGHT = 188, 255
# Pair levels of the "Linear" type: off/off, normal/off, normal/normal,
# normal/bright, bright/bright, bright/off.
PAIR_LEVELS = (0, 150, 188, 232, 255, 188)
BLACK, WHITE = (0, 0, 0), (255, 255, 255)


def random_bytes(count, seed):
    """count bytes of a small linear congruential sequence."""
    out = bytearray(count)
    state = seed & 0xFFFFFFFF
    for i in range(count):
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF
        out[i] = (state >> 16) & 0xFF
    return out


def zx_colour(n):
    """ZX colour number 0..15 in the "Linear" palette type."""
    level = NORMAL if n < 8 else BRIGHT
    return (level if n & 2 else 0, level if n & 4 else 0, level if n & 1 else 0)


def ink_paper(attr):
    bright = 8 if attr & 0x40 else 0
    return (attr & 7) | bright, ((attr >> 3) & 7) | bright


def pair_colour(a, b):
    """The "Standard" two-frame colour of colour numbers a and b."""
    def level(bit):
        x, y = (a >> bit) & 1, (b >> bit) & 1
        if not x and not y:
            return PAIR_LEVELS[0]
        if x and y:
            if a > 7 and b > 7:
                return PAIR_LEVELS[4]
            if a <= 7 and b <= 7:
                return PAIR_LEVELS[2]
            return PAIR_LEVELS[3]
        lit = a if x else b
        return PAIR_LEVELS[5] if lit > 7 else PAIR_LEVELS[1]
    return (level(1), level(2), level(0))


def bit_of(data, offset, x):
    return (data[offset + (x >> 3)] >> (7 - (x & 7))) & 1


def attr_pixel(data, bitmap_line, attr_offset, x, y):
    """Colour number of pixel (x, y): bitmap line start and attribute offset given."""
    ink, paper = ink_paper(data[attr_offset])
    return ink if bit_of(data, bitmap_line, x) else paper


def zx_number(data, x, y, base=0, attr_of=None):
    """Colour number of (x, y) of an attribute screen at base (ZX line order)."""
    attr = attr_of(x, y) if attr_of else base + 6144 + (y // 8) * 32 + x // 8
    return attr_pixel(data, base + line_offset(y), attr, x, y)


def write_screen(name, data, width, height, colour_at):
    write(name, data)
    write_png(name, width, height, colour_at)


def multiartist_header(cell_height):
    header = bytearray(256)
    header[0:3] = b"MGH"
    header[3] = 1
    header[4] = cell_height
    header[5] = header[6] = 2
    header[255] = 0xFF
    return header


HLR_VIEWER = bytes.fromhex(
    "76 AF D3 FE 21 00 58 11 01 58 01 FF 02 75 ED B0 21 00 40 CD 43 80 21 00 48 CD 43 80"
    "21 00 50 CD 43 80 76 21 5C 80 11 00 58 01 00 03 ED B0 76 21 5C 83 11 00 58 01 00 03"
    "ED B0 AF DB FE F6 E0 3C 28 E0 C9 11 54 80 06 08 4C 1A 77 13 24 10 FA 61 2C 20 F0 C9")


def zx_screens():
    # Black and white: set bits black.
    bw = random_bytes(6144, 1)
    write_screen("screen_bw.scr", bw, 256, 192,
                 lambda x, y: BLACK if bit_of(bw, line_offset(y), x) else WHITE)

    scr = random_bytes(6912, 2)
    write_screen("screen.scr", scr, 256, 192, lambda x, y: zx_colour(zx_number(scr, x, y)))

    # FlashColor: a FLASH cell shows black paper and the linear mixture of
    # paper and ink on its ink pixels.
    flash = random_bytes(6912, 3)

    def flash_colour(x, y):
        attr = flash[6144 + (y // 8) * 32 + x // 8]
        ink, paper = ink_paper(attr)
        on = bit_of(flash, line_offset(y), x)
        if attr & 0x80:
            return mix(zx_colour(paper), zx_colour(ink)) if on else BLACK
        return zx_colour(ink if on else paper)

    write_screen("screen.flash.scr", flash, 256, 192, flash_colour)

    # Attributes per line (".mlt": ZX line order; ".mc": plain line order),
    # per pair of lines (".ifl").
    mlt = random_bytes(12288, 4)
    write_screen("screen.mlt", mlt, 256, 192,
                 lambda x, y: zx_colour(attr_pixel(mlt, line_offset(y), 6144 + y * 32 + x // 8, x, y)))
    mc = random_bytes(12288, 5)
    write_screen("screen.mc", mc, 256, 192,
                 lambda x, y: zx_colour(attr_pixel(mc, y * 32, 6144 + y * 32 + x // 8, x, y)))
    ifl = random_bytes(9216, 6)
    write_screen("screen.ifl", ifl, 256, 192,
                 lambda x, y: zx_colour(attr_pixel(ifl, line_offset(y), 6144 + (y // 2) * 32 + x // 8, x, y)))

    # Attribute pixels: paper on the left, ink on the right.
    def attr_pixels(data):
        def colour(x, y):
            ink, paper = ink_paper(data[y * 32 + x // 2])
            return zx_colour(ink if x & 1 else paper)
        return colour

    mtl = random_bytes(6144, 7)
    write_screen("screen.mtl", mtl, 64, 192, attr_pixels(mtl))
    afl = random_bytes(3072, 8)
    write_screen("screen.afl", afl, 64, 96, attr_pixels(afl))

    # Two 6144-byte bitmaps: white, gray, gray, black by frame-1 bit * 2 + frame-2 bit.
    lcm = random_bytes(12288, 9)
    gray = mix(WHITE, BLACK)

    def lcm_colour(x, y):
        index = bit_of(lcm, line_offset(y), x) * 2 + bit_of(lcm, 6144 + line_offset(y), x)
        return (WHITE, gray, gray, BLACK)[index]

    write_screen("screen.lcm", lcm, 256, 192, lcm_colour)

    img = random_bytes(13824, 10)
    write_screen("screen.img", img, 256, 192,
                 lambda x, y: pair_colour(zx_number(img, x, y), zx_number(img, x, y, 6912)))
    lce = random_bytes(13824, 11)
    write_screen("screen.lce", lce, 256, 384, lambda x, y: zx_colour(zx_number(lce, x, y // 2, (y & 1) * 6912)))

    # Two ".mc" halves.
    mcx = random_bytes(24576, 12)

    def mcx_number(x, y, base):
        return attr_pixel(mcx, base + y * 32, base + 6144 + y * 32 + x // 8, x, y)

    write_screen("screen.mcx", mcx, 256, 192, lambda x, y: pair_colour(mcx_number(x, y, 0), mcx_number(x, y, 12288)))

    # MultiArtist with 8 x 4 cells: header, bitmaps, attributes of both frames.
    mg = multiartist_header(4) + random_bytes(15616 - 256, 13)

    def mg_number(x, y, frame):
        attr = 256 + 12288 + frame * 1536 + (y // 4) * 32 + x // 8
        return attr_pixel(mg, 256 + frame * 6144 + line_offset(y), attr, x, y)

    write_screen("screen.mg4", mg, 256, 192, lambda x, y: pair_colour(mg_number(x, y, 0), mg_number(x, y, 1)))

    # MultiArtist MG1: per-line attributes in the middle columns, 8 x 8 cells at the sides.
    mg1 = multiartist_header(1) + random_bytes(19456 - 256, 14)

    def mg1_number(x, y, frame):
        c = x // 8
        if 8 <= c <= 23:
            attr = 256 + 12288 + frame * 3072 + y * 16 + (c - 8)
        else:
            attr = 256 + 18432 + frame * 384 + (y // 8) * 16 + (c if c < 8 else c - 16)
        return attr_pixel(mg1, 256 + frame * 6144 + line_offset(y), attr, x, y)

    write_screen("screen.mg1", mg1, 256, 192, lambda x, y: pair_colour(mg1_number(x, y, 0), mg1_number(x, y, 1)))

    # Attributes over the fixed checkerboard 0x55 / 0xAA.
    atr = random_bytes(768, 15)

    def atr_colour(x, y):
        ink, paper = ink_paper(atr[(y // 8) * 32 + x // 8])
        pattern = 0x55 if y % 2 == 0 else 0xAA
        return zx_colour(ink if pattern & (0x80 >> (x & 7)) else paper)

    write_screen("screen.atr", atr, 256, 192, atr_colour)

    # Two-frame attributes over 8 pattern bytes after the viewer code.
    hlr = HLR_VIEWER + random_bytes(1628 - 84, 16)
    assert len(hlr) == 1628

    def hlr_colour(x, y):
        on = (hlr[84 + y % 8] >> (7 - (x & 7))) & 1
        numbers = []
        for base in (92, 860):
            ink, paper = ink_paper(hlr[base + (y // 8) * 32 + x // 8])
            numbers.append(ink if on else paper)
        return pair_colour(*numbers)

    write_screen("screen.hlr", hlr, 256, 192, hlr_colour)

    # Two-frame attribute pixels, 64 x 48: groups of 4 bytes per 4 pixels.
    stl = random_bytes(3072, 17)

    def stl_colour(x, y):
        group = y * 64 + (x // 4) * 4
        half = (x % 4) // 2
        numbers = []
        for frame in (0, 1):
            ink, paper = ink_paper(stl[group + frame * 2 + half])
            numbers.append(ink if x & 1 else paper)
        return pair_colour(*numbers)

    write_screen("screen.stl", stl, 64, 48, stl_colour)

    # Character sets of the three kinds, 3 x 2 characters.
    for kind, seed in ((8, 18), (9, 19), (18, 20)):
        chars = random_bytes(3 * 2 * kind, seed)
        data = b"chr$" + bytes([3, 2, kind]) + chars

        def chr_colour(x, y, chars=chars, kind=kind):
            char = chars[((y // 8) * 3 + x // 8) * kind:]
            if kind == 8:
                return WHITE if (char[y % 8] >> (7 - (x & 7))) & 1 else BLACK
            numbers = []
            for frame in range(kind // 9):
                part = char[frame * 9:]
                ink, paper = ink_paper(part[8])
                numbers.append(ink if (part[y % 8] >> (7 - (x & 7))) & 1 else paper)
            return zx_colour(numbers[0]) if kind == 9 else pair_colour(*numbers)

        write_screen("chars%d.ch$" % kind, data, 24, 16, chr_colour)

    # Screens with border: the screen at (64, 64), border blocks of 8 pixels.
    def border_colour(data, at, x, y):
        # Lines 0-63: 24 bytes each; 64-255: 4 bytes left, 4 right; 256-303: 24 bytes.
        if y < 64:
            byte = data[at + y * 24 + x // 16]
        elif y >= 256:
            byte = data[at + 64 * 24 + 192 * 8 + (y - 256) * 24 + x // 16]
        else:
            byte = data[at + 64 * 24 + (y - 64) * 8 + (x // 16 if x < 64 else 4 + (x - 320) // 16)]
        return zx_colour((byte >> 3) & 7 if (x // 8) & 1 else byte & 7)

    bsc = random_bytes(11136, 21)

    def bsc_colour(x, y):
        if 64 <= x < 320 and 64 <= y < 256:
            return zx_colour(zx_number(bsc, x - 64, y - 64))
        return border_colour(bsc, 6912, x, y)

    write_screen("screen.bsc", bsc, 384, 304, bsc_colour)

    bmc4 = random_bytes(11904, 22)

    def bmc4_colour(x, y):
        if 64 <= x < 320 and 64 <= y < 256:
            sx, sy = x - 64, y - 64
            table = 6144 if sy % 8 < 4 else 6912
            return zx_colour(attr_pixel(bmc4, line_offset(sy), table + (sy // 8) * 32 + sx // 8, sx, sy))
        return border_colour(bmc4, 7680, x, y)

    write_screen("screen.bmc4", bmc4, 384, 304, bmc4_colour)

    # Two screens with texts; outside them colour index 0 (black).
    bsp = bytearray(random_bytes(13896, 23))
    bsp[0:5] = b"bsp\xc0\x00"
    bsp[6:38] = b"A comment".ljust(32)
    bsp[38:70] = b"An author".ljust(32)

    def bsp_colour(x, y):
        if 64 <= x < 320 and 64 <= y < 256:
            return pair_colour(zx_number(bsp, x - 64, y - 64, 72), zx_number(bsp, x - 64, y - 64, 6984))
        return BLACK

    write_screen("screen.bsp", bsp, 384, 304, bsp_colour)


def next_level(n):
    return (n * 255 + 3) // 7


def next_word_colour(b0, b1):
    return (next_level(b0 >> 5), next_level((b0 >> 2) & 7), next_level((b0 & 3) * 2 + (b1 & 1)))


def next_default_colour(index):
    return (next_level(index >> 5), next_level((index >> 2) & 7), next_level((0, 3, 5, 7)[index & 3]))


# Level tables of the SXG palette types: "EGA (00, 55, AA, FF)" (levels 0-24).
SXG_EGA = (0, 28, 42, 52, 60, 67, 74, 80, 85, 101, 114, 126, 136, 146, 154, 162, 170, 184, 196, 207, 218,
           228, 237, 246, 255)


def successors():
    # Next: 256 x 192 with its palette (".nxi"), without (".sl2"), LoRes 128 x 96 (".slr").
    nxi = random_bytes(49664, 30)
    write_screen("next.nxi", nxi, 256, 192,
                 lambda x, y: next_word_colour(nxi[2 * nxi[512 + y * 256 + x]], nxi[2 * nxi[512 + y * 256 + x] + 1]))
    sl2 = random_bytes(49152, 31)
    write_screen("next.sl2", sl2, 256, 192, lambda x, y: next_default_colour(sl2[y * 256 + x]))
    slr = random_bytes(12288, 32)
    write_screen("next.slr", slr, 128, 96, lambda x, y: next_default_colour(slr[y * 128 + x]))

    # ZX Evolution: version 3, 4 bits, 9 x 5 (rows of 5 bytes padded to 6),
    # 16 palette words of levels 0-24 (so "EGA" is chosen).
    words = [((n * 7) % 25) << 10 | ((n * 11 + 3) % 25) << 5 | ((n * 5 + 9) % 25) for n in range(16)]
    pixels = random_bytes(6 * 5, 33)
    for row in range(5):
        pixels[row * 6 + 5] = 0
    header = b"\x7fSXG" + bytes([3, 0, 0, 1]) + struct.pack("<HHHH", 9, 5, 2, 32)
    sxg = header + b"".join(struct.pack("<H", w) for w in words) + pixels

    def sxg_colour(x, y):
        byte = pixels[y * 6 + x // 2]
        word = words[byte >> 4 if x % 2 == 0 else byte & 15]
        return (SXG_EGA[word >> 10], SXG_EGA[(word >> 5) & 31], SXG_EGA[word & 31])

    write_screen("evolution.sxg", sxg, 9, 5, sxg_colour)

    # Scorpion GMX 640 x 200: pixel lines, then one attribute per 8 x 1 cell at 16384.
    gmx = random_bytes(32768, 34)
    write_screen("gmx640.c", gmx, 640, 200,
                 lambda x, y: zx_colour(attr_pixel(gmx, y * 80, 16384 + y * 80 + x // 8, x, y)))
    # Scorpion GMX 160 x 200: header, then pairs of pixels in one byte (paper left, ink right).
    gmx160 = bytearray(random_bytes(16128, 35))
    gmx160[0:5] = b"GMX\x0f\x00"

    def gmx160_colour(x, y):
        ink, paper = ink_paper(gmx160[128 + y * 80 + x // 2])
        return zx_colour(ink if x & 1 else paper)

    write_screen("gmx160.c", gmx160, 160, 200, gmx160_colour)

    # Timex hi-colour: an attribute per 8 x 1 cell at 6144 + the line's offset.
    hicolour = random_bytes(12288, 36)
    write_screen("timex_hicolor.scr", hicolour, 256, 192,
                 lambda x, y: zx_colour(attr_pixel(hicolour, line_offset(y), 6144 + line_offset(y) + x // 8, x, y)))
    # Two such screens give the even and the odd picture lines.
    interlaced = random_bytes(24576, 37)

    def interlaced_colour(x, y):
        half, line = (y & 1) * 12288, y // 2
        return zx_colour(attr_pixel(interlaced, half + line_offset(line), half + 6144 + line_offset(line) + x // 8,
                                    x, line))

    write_screen("timex_hicolor.lce", interlaced, 256, 384, interlaced_colour)


# ---------------------------------------------------------------------------
# ElementZX files: the layouts of the platform's modes, filled from the same
# pseudo-random sequence; colours from the platform's own levels (182 for a
# dark channel, 255 bright), two-frame colours as the byte average
# (a + b) div 2 of the two base colours.

ELEMENT_LEVEL = 182


def element_colour(n):
    level = ELEMENT_LEVEL if n < 8 else 255
    return (level if n & 2 else 0, level if n & 4 else 0, level if n & 1 else 0)


def element_mix(a, b):
    return tuple((x + y) // 2 for x, y in zip(element_colour(a), element_colour(b)))


def bgr_entries(data, at, count):
    """Colours stored as B, G, R byte triples."""
    return [(data[at + 3 * i + 2], data[at + 3 * i + 1], data[at + 3 * i]) for i in range(count)]


def scr_cell(data, base, x, y):
    """Pixel offset and attribute offset of (x, y) in the standard layout at base."""
    return base + line_offset(y) + x // 8, base + 6144 + (y // 8) * 32 + x // 8


def hrc_cell(data, base, x, y):
    """The same in the HRC layout: linear 64-byte rows, one attribute row per 4 lines."""
    return base + y * 64 + x // 8, base + 12288 + (y // 4) * 64 + x // 8


def cell_number(data, cell, base, x, y):
    pixel, attr = cell(data, base, x, y)
    ink, paper = ink_paper(data[attr])
    return ink if (data[pixel] >> (7 - (x & 7))) & 1 else paper


def elementzx():
    # Two frames of the standard and of the HRC layout.
    for name, cell, frame, width, seed in (("elementzx.gsc", scr_cell, 6912, 256, 90),
                                           ("elementzx.hgs", hrc_cell, 15360, 512, 91)):
        data = random_bytes(2 * frame, seed)
        write_screen(name, data, width, 192,
                     lambda x, y, d=data, c=cell, f=frame: element_mix(cell_number(d, c, 0, x, y),
                                                                       cell_number(d, c, f, x, y)))

    # Two layers and the key: layer 1 shows unless its colour is the key
    # (key 0 or 8: black and bright black both let layer 0 through).
    for name, cell, frame, width, key, seed in (("elementzx.skl", scr_cell, 6912, 256, 8, 92),
                                                ("elementzx.hkl", hrc_cell, 15360, 512, 5, 93)):
        data = random_bytes(2 * frame + 1, seed)
        data[-1] = key

        def layered(x, y, d=data, c=cell, f=frame, k=key):
            over = cell_number(d, c, f, x, y)
            through = over in (0, 8) if k in (0, 8) else over == k
            return element_colour(cell_number(d, c, 0, x, y) if through else over)

        write_screen(name, data, width, 192, layered)

    # Timex hi-colour: the attribute of a pixel byte lies 6144 bytes after it.
    thc = random_bytes(12288, 94)
    write_screen("elementzx.thc", thc, 256, 192,
                 lambda x, y: element_colour(attr_pixel(thc, line_offset(y), 6144 + line_offset(y) + x // 8, x, y)))

    # Radastan: 128 x 96 of 4-bit pixels, high nibble left, then 16 ULAplus
    # colour codes (green, red: 3 bits; blue: 2 bits through the "v1.1" levels).
    rad = random_bytes(6160, 95)

    def ulaplus(code):
        expand = lambda v: ((v << 5) | (v << 2) | (v >> 1)) & 0xFF
        return (expand((code >> 2) & 7), expand(code >> 5), expand((0, 3, 5, 7)[code & 3]))

    write_screen("elementzx.rad", rad, 128, 96, lambda x, y: ulaplus(rad[6144 + nibble_of(rad, y * 64, x)]))

    # HRC: black and white (bitmap only, a set bit black), and in colour.
    hrc_bw = random_bytes(12288, 96)
    write_screen("elementzx_bw.hrc", hrc_bw, 512, 192,
                 lambda x, y: BLACK if bit_of(hrc_bw, y * 64, x) else WHITE)
    hrc = random_bytes(15360, 97)
    write_screen("elementzx.hrc", hrc, 512, 192, lambda x, y: element_colour(cell_number(hrc, hrc_cell, 0, x, y)))

    # HRXC: the attribute's low nibble is the ink (0-15), its high nibble the
    # paper (16-31) of the 32 colours stored after the HRC frame.
    hrx = random_bytes(15456, 98)
    hrx_colours = bgr_entries(hrx, 15360, 32)

    def hrxc_index(data, base, x, y):
        pixel, attr = hrc_cell(data, base, x, y)
        a = data[attr]
        return a & 15 if (data[pixel] >> (7 - (x & 7))) & 1 else 16 + (a >> 4)

    write_screen("elementzx.hrx", hrx, 512, 192, lambda x, y: hrx_colours[hrxc_index(hrx, 0, x, y)])

    # HRXC KLayer: two HRXC screens and the key index; where layer 1's index
    # is the key, layer 0 shows.
    xkl = random_bytes(30913, 99)
    xkl[-1] = 21
    layer0, layer1 = bgr_entries(xkl, 15360, 32), bgr_entries(xkl, 15456 + 15360, 32)

    def xkl_colour(x, y):
        over = hrxc_index(xkl, 15456, x, y)
        return layer0[hrxc_index(xkl, 0, x, y)] if over == 21 else layer1[over]

    write_screen("elementzx.xkl", xkl, 512, 192, xkl_colour)

    # HGFX: P planes of W * H / 8 bytes (plane 0 the lowest index bit), then
    # 2^P colours as B, G, R.
    for name, width, height, planes, seed in (("elementzx.hgl", 256, 192, 3, 100), ("elementzx.hgh", 512, 192, 1, 101),
                                              ("elementzx.shr", 512, 384, 2, 102)):
        plane = width * height // 8
        data = random_bytes(planes * plane + 3 * (1 << planes), seed)
        colours = bgr_entries(data, planes * plane, 1 << planes)

        def hgfx(x, y, d=data, w=width, p=planes, size=plane, c=colours):
            index = sum(bit_of(d, k * size + y * (w // 8), x) << k for k in range(p))
            return c[index]

        write_screen(name, data, width, height, hgfx)

    # Hold-and-modify: 8 planes give a code per pixel; codes 0-63 load one of
    # the 64 stored colours, the others set the top 6 bits of blue, red or
    # green of a colour carried from pixel to pixel (black at the start).
    for name, width, seed in (("elementzx.ham", 256, 103), ("elementzx_wide.ham", 512, 104)):
        plane = width * 192 // 8
        data = random_bytes(8 * plane + 192, seed)
        colours = bgr_entries(data, 8 * plane, 64)
        picture = []
        held = [0, 0, 0]
        for y in range(192):
            for x in range(width):
                code = sum(bit_of(data, k * plane + y * (width // 8), x) << k for k in range(8))
                value = (code << 2) & 0xFC
                if code >> 6 == 0:
                    held = list(colours[code & 63])
                else:
                    channel = (None, 2, 0, 1)[code >> 6]
                    held[channel] = value | (held[channel] & 3)
                picture.append(tuple(held))
        write_screen(name, data, width, 192, lambda x, y, p=picture, w=width: p[y * w + x])


def nibble_of(data, row, x):
    byte = data[row + x // 2]
    return byte >> 4 if x % 2 == 0 else byte & 15


# ---------------------------------------------------------------------------
# Spectra screens: a file filled with $FF, the bitmap and every attribute
# byte of the layout set from the pseudo-random sequence at the addresses
# the area table gives, then the trailer "PS" and the mode byte. The
# expected colours come from the attribute values as they were drawn, not
# from the file. Palettes: 15 colours at linear 0.5 and 1.0; 64 colours of
# the levels 0, 89, 185, 255, number G * 16 + R * 4 + B.

SPECTRA_64_LEVELS = (0, 89, 185, 255)


def spectra_colour(kind64, n):
    if kind64:
        return (SPECTRA_64_LEVELS[(n >> 2) & 3], SPECTRA_64_LEVELS[n >> 4], SPECTRA_64_LEVELS[n & 3])
    level = to_srgb(0.5) if n < 8 else 255
    return (level if n & 2 else 0, level if n & 4 else 0, level if n & 1 else 0)


def spectra_layout(height, double):
    """(size without trailer, cell row of line y, address of set s, row r, column c)."""
    n = 8 // height
    if height == 8:
        size = 7936 if double else 6912
        return size, lambda y: y // 8, lambda s, r, c: 6144 + 1024 * s + 32 * r + c
    if height == 1 and double:
        def row1(y):
            return y if y < 128 else 128 + (y - 128) // 2

        def address1(s, r, c):
            if r < 128:
                return 8192 + 4096 * s + line_offset(r) + c
            k = r - 128
            return 6144 + 1024 * s + 256 * (k % 4) + 32 * (k // 4) + c
        return 16384, row1, address1
    second = {4: 2048, 2: 4096, 1: 4096}[height]
    rows = 192 // height
    size = 8192 + (second + rows * 32 if double else rows * 32)

    def address(s, r, c):
        return 8192 + second * s + 256 * n * (r // (8 * n)) + 256 * (r % n) + 32 * ((r // n) % 8) + c
    return size, lambda y: y // height, address


def spectra_file(name, mode, seed, trailer=True):
    height = (8, 4, 2, 1)[mode & 3]
    double, kind64, four = bool(mode & 8), bool(mode & 4), bool(mode & 0x80)
    size, row_of, address = spectra_layout(height, double)
    data = bytearray(b"\xff" * size)
    rand = random_bytes(6144 + 2 * 32 * 192, seed)
    data[0:6144] = rand[0:6144]
    attrs = {}
    at = 6144
    for s in range(2 if double else 1):
        for r in range(row_of(191) + 1):
            for c in range(32):
                value = rand[at]
                at += 1
                if four and not kind64:
                    value |= 0x80  # bit 7 keeps the $FF fill
                assert data[address(s, r, c)] == 0xFF
                data[address(s, r, c)] = value
                attrs[s, r, c] = value

    def colour15(bits, byte):
        return (bits & 7) + (8 if byte & 0x40 else 0)

    def colour(x, y):
        r, c = row_of(y), x // 8
        first, second = attrs[0, r, c], attrs.get((1, r, c), 0)
        on = bit_of(data, line_offset(y), x)
        if not four:
            if kind64 and double:
                ink, paper = first & 63, second & 63
            elif kind64:
                ink, paper = first & 63, (42 if first & 0x40 else 0)
            elif double:
                ink, paper = colour15(first, first), colour15(second, second)
            else:
                ink, paper = ink_paper(first)
            return spectra_colour(kind64, ink if on else paper)
        left = x % 8 < 4
        paper = 0
        if kind64 and double:
            ink = second & 63 if left else first & 63
        elif kind64:
            ink = (42 if first & 0x40 else 0) if left else first & 63
        else:
            ink = colour15(first >> 3 if left else first, first)
            if double:
                paper = colour15(second >> 3 if left else second, second)
        return spectra_colour(kind64, ink if on else paper)

    if trailer:
        data += b"PS" + bytes([mode])
    write_screen(name, data, 256, 192, colour)


def spectra():
    # 8-pixel cells of every kind and height, 4-pixel cells likewise, and a
    # trailer-less dump (the first reader of its size: 8 x 1, 64 colours,
    # two sets, whose lines 128-191 have 2-line cells).
    for name, mode, seed in (("spectra_8x8_15sb.bin", 0x00, 110), ("spectra_8x4_64db.bin", 0x0D, 111),
                             ("spectra_8x2_64sb.bin", 0x06, 112), ("spectra_8x1_15db.bin", 0x0B, 113),
                             ("spectra_4x8_15sb.bin", 0x80, 114), ("spectra_4x4_15db.bin", 0x89, 115),
                             ("spectra_4x1_64sb.bin", 0x87, 116), ("spectra_4x2_64db.bin", 0x8E, 117)):
        spectra_file(name, mode, seed)
    spectra_file("spectra_dump.bin", 0x0F, 118, trailer=False)


# ---------------------------------------------------------------------------
# ATM Turbo multicolour: 16 palette entries of three digits (green, red,
# blue; levels 0, 85, 170, 255), "GRF", the border entry twice, cells
# across and height; pixel bytes column by column, then the attributes in
# the same order as (count, value) pairs.

def atm_turbo():
    across, height = 3, 7
    rand = random_bytes(80, 120)
    digits = bytes(ord("0") + (rand[i] & 3) for i in range(48))
    header = bytearray(132)
    header[0:48] = digits
    header[48:51] = b"GRF"
    header[51] = header[52] = 5
    header[130], header[131] = across, height
    pixels = rand[48:48 + across * height]
    runs = ((5, 0x47), (1, 0xB8), (9, 0x0D), (6, 0xF2))
    attrs = [value for count, value in runs for _ in range(count)]
    assert len(attrs) == across * height
    data = header + pixels + b"".join(bytes(run) for run in runs)
    palette = [tuple((0, 85, 170, 255)[digits[3 * i + k] - ord("0")] for k in (1, 0, 2)) for i in range(16)]

    def colour(x, y):
        index = (x // 8) * height + y
        a = attrs[index]
        paper, ink = ((a >> 3) & 7) | ((a >> 4) & 8), (a & 7) | ((a >> 3) & 8)
        return palette[ink if (pixels[index] >> (7 - x % 8)) & 1 else paper]

    write_screen("atm.grf", data, 8 * across, height, colour)


def main():
    # Hi-res screens: bits 3-5 of the mode byte name the ink, the paper is 7 - ink.
    for name, mode in (("timex_hires_ink0.scr", 0x00), ("timex_hires_ink1.scr", 0x08),
                       ("timex_hires_ink7.scr", 0x38)):
        ink = (mode >> 3) & 7
        write(name, hires_bytes(hires_pattern, mode))
        write_png(name, 512, 192,
                  lambda x, y, ink=ink: full_colour(ink) if hires_pattern(x, y) else full_colour(7 - ink))
    # The same bytes as timex_hires_ink1.scr under the ElementZX extension.
    write("elementzx_hires.thr", hires_bytes(hires_pattern, 0x08))
    write_png("elementzx_hires.thr", 512, 192,
              lambda x, y: full_colour(1) if hires_pattern(x, y) else full_colour(6))

    # Two-frame hi-res: frame 1 blue ink on yellow (mode $08), frame 2 red
    # ink on cyan (mode $10); the picture shows the mix of both frames' colours.
    frame1 = hires_bytes(hires_pattern, 0x08)
    frame2 = hires_bytes(frame2_pattern, 0x10)
    write("timex_mixes.hgr", frame1 + frame2)

    def mixed(x, y):
        a = full_colour(1) if hires_pattern(x, y) else full_colour(6)
        b = full_colour(2) if frame2_pattern(x, y) else full_colour(5)
        return mix(a, b)

    write_png("timex_mixes.hgr", 512, 192, mixed)

    # Tricolour: three interleaved bitmaps. Read as ".rgb" the planes are
    # red, green and blue; read as ".3" blue, red and green.
    def plane_bit(p, x, y):
        return ((x >> (4 + p)) ^ (y >> (3 + p))) & 1 == 1

    tricolor = bytearray(18432)
    for p in range(3):
        for y in range(192):
            for x in range(256):
                if plane_bit(p, x, y):
                    tricolor[p * 6144 + line_offset(y) + (x >> 3)] |= 0x80 >> (x & 7)
    for name, channels in (("tricolor.rgb", (0, 1, 2)), ("tricolor.3", (2, 0, 1))):
        write(name, tricolor)

        def colour(x, y, channels=channels):
            rgb = [0, 0, 0]
            for p in range(3):
                if plane_bit(p, x, y):
                    rgb[channels[p]] = 255
            return tuple(rgb)

        write_png(name, 256, 192, colour)

    zx_screens()
    successors()
    elementzx()
    spectra()
    atm_turbo()


if __name__ == "__main__":
    main()
