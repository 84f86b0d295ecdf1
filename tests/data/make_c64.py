#!/usr/bin/env python3
"""Writes the Commodore 64 reader fixtures of tests/data/c64/.

Every file is built here from a pattern of colour numbers (or bits) laid out
in the format's bytes as its description gives them; the expected picture
NAME.EXT.png is drawn from the same pattern and the "Dark" colours, never
decoded from the file. The packed formats are packed by the small encoders
below. Python 3 only (zlib writes the PNG files).
"""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "c64")

# The "Dark" colours by colour number.
DARK = [0x000000, 0xFFFFFF, 0x68372B, 0x70A4B2, 0x6F3D86, 0x588D43, 0x352879, 0xB8C76F,
        0x6F4F25, 0x433900, 0x9A6759, 0x444444, 0x6C6C6C, 0x9AD284, 0x6C5EB5, 0x959595]
BLACK, WHITE = 0x000000, 0xFFFFFF


def write_png(path, width, height, pixel):
    """pixel(x, y) -> $RRGGBB; an 8-bit RGB PNG."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            c = pixel(x, y)
            rows += bytes(((c >> 16) & 255, (c >> 8) & 255, c & 255))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def save(name, data, width=None, height=None, pixel=None):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(bytes(data))
    if pixel:
        write_png(os.path.join(OUT, name + ".png"), width, height, pixel)


def word(value):
    return bytes((value & 255, value >> 8))


# --- Multicolour pattern: per cell three colours, a background, and pixel
# values that walk through 0..3 with runs of equal bytes for the packers.

def cell_colors(r, c):
    hi, lo, ram = (r + c) % 16, (3 * r + c + 5) % 16, (5 * c + r + 9) % 16
    return hi, lo, ram


def value_at(x, y):
    if y >= 100:  # the lower half in long runs of equal bytes
        return (y // 8) % 4
    return (x + y // 2) % 4


def lores_areas(background):
    bitmap = bytearray(8000)
    for y in range(200):
        for x in range(160):
            r, c, k = y // 8, x // 4, y % 8
            bitmap[r * 320 + c * 8 + k] |= value_at(x, y) << (6 - 2 * (x % 4))
    screen = bytearray(1000)
    ram = bytearray(1000)
    for r in range(25):
        for c in range(40):
            hi, lo, cr = cell_colors(r, c)
            screen[r * 40 + c] = hi << 4 | lo
            ram[r * 40 + c] = 0xF0 | cr  # the high nibble does not count
    return bitmap, screen, ram


def lores_pixel(background, fixed=None):
    def pixel(x, y):
        v = value_at(x, y)
        hi, lo, ram = cell_colors(y // 8, x // 4)
        return DARK[[background, hi, lo, ram if fixed is None else fixed][v]]
    return pixel


def koala_image(background):
    """The 10003 bytes of a Koala Painter picture at $6000."""
    bitmap, screen, ram = lores_areas(background)
    return word(0x6000) + bitmap + screen + ram + bytes((0xE0 | background,))


# --- Packers

def runs(data):
    i = 0
    while i < len(data):
        j = i
        while j < len(data) and data[j] == data[i]:
            j += 1
        yield data[i], j - i
        i = j


def pack_escape(data, escape, count_first, max_count=255):
    out = bytearray()
    for value, n in runs(data):
        while n:
            take = min(n, max_count)
            if take >= 4 or value == escape:
                out += bytes((escape, take, value) if count_first else (escape, value, take))
            else:
                out += bytes((value,)) * take
            n -= take
    out += bytes((escape, 0, 0))
    return out


def pack_bdp(data, a, b):
    out = bytearray()
    for value, n in runs(data):
        while n:
            if n >= 300:  # the 16-bit escape for long runs
                take = min(n, 65535)
                out += bytes((b,)) + word(take) + bytes((value,))
            elif n >= 4 or value in (a, b):
                take = min(n, 256)
                out += bytes((a, take & 255, value))
            else:
                take = n
                out += bytes((value,)) * take
            n -= take
    return out + bytes((b, 0, 0, 0))


def pack_printfox(data, wide):
    out = bytearray()
    for value, n in runs(data):
        while n:
            take = min(n, 65535 if wide else 256)
            if take >= 4 or value == 0x9B:
                out += bytes((0x9B,)) + (word(take) if wide else bytes((take & 255,))) + bytes((value,))
            else:
                out += bytes((value,)) * take
            n -= take
    if wide:
        out += bytes((0x9B, 0, 0, 0))
    return out


# --- Monochrome pattern, cell after cell

def cells_of(across, down, bit):
    """The cell-ordered bytes of a picture whose pixel (x, y) is bit(x, y)."""
    out = bytearray()
    for r in range(down):
        for c in range(across):
            for k in range(8):
                b = 0
                for i in range(8):
                    b |= bit(c * 8 + i, r * 8 + k) << (7 - i)
                out.append(b)
    return out


def mono_bit(x, y):
    if y >= 48:
        return 1 if (x // 8 + y // 8) % 3 == 0 else 0  # whole cells: runs
    return (x * 7 + y * 3) % 5 == 0


# --- Two-frame and FLI pictures

def to_linear(v):
    c = v / 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def to_srgb(v):
    c = v * 12.92 if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055
    return int(c * 255 + 0.5)


def mix(a, b):
    """What two alternating colours show: their average in linear light."""
    out = 0
    for shift in (16, 8, 0):
        out = out << 8 | to_srgb((to_linear((a >> shift) & 255) + to_linear((b >> shift) & 255)) / 2)
    return out


def two_frames(frame1, frame2, wide):
    """The mixed picture of two frames of colour numbers (x, y of the
    160-pixel frame); at 320 pixels each value covers two pixels and the
    second frame is one pixel further right, colour 0 in its first column."""
    if not wide:
        return lambda x, y: mix(DARK[frame1(x, y)], DARK[frame2(x, y)])
    return lambda x, y: mix(DARK[frame1(x // 2, y)], DARK[0 if x == 0 else frame2((x - 1) // 2, y)])


def vals(x, y, s):
    """Pixel value of a frame with seed s; long runs from line 100 on."""
    if y >= 100:
        return (y // 8 + s) % 4
    return (x + y // 2 + s) % 4


def fli_bank_colors(k, p, s):
    r, c = p // 40, p % 40
    return (r + c + 3 * k + s) % 16, (3 * r + c + 5 + k + 2 * s) % 16


def fli_ram_color(p, s):
    return (5 * (p % 40) + p // 40 + 9 + s) % 16


def fli_areas(s, cells=1000):
    """Bitmap, 8 banks of 1024 bytes and colour RAM for cells 0..cells-1 of
    an FLI frame with seed s; cell p holds the pattern of raster lines
    (p div 40) x 8 + k, so cells 1000 and on continue it below line 199."""
    bitmap = bytearray(cells * 8)
    for p in range(cells):
        for k in range(8):
            y = (p // 40) * 8 + k
            b = 0
            for i in range(4):
                b |= vals((p % 40) * 4 + i, y, s) << (6 - 2 * i)
            bitmap[p * 8 + k] = b
    banks = []
    for k in range(8):
        bank = bytearray(1024)
        for p in range(cells):
            hi, lo = fli_bank_colors(k, p, s)
            bank[p] = hi << 4 | lo
        banks.append(bank)
    ram = bytearray(0xF0 | fli_ram_color(p, s) for p in range(cells))
    return bitmap, banks, ram


def put_fli(image, s, bitmap_at, bank0_at, ram_at=None, cells=1000):
    bitmap, banks, ram = fli_areas(s, cells)
    image[bitmap_at:bitmap_at + len(bitmap)] = bitmap
    for k in range(8):
        length = min(1024, len(image) - (bank0_at + k * 1024))
        image[bank0_at + k * 1024:bank0_at + k * 1024 + length] = banks[k][:length]
    if ram_at is not None:
        image[ram_at:ram_at + cells] = ram


def fli_color(s, background, first=(15, 15, 9), cell_of=lambda r, c: r * 40 + c, ram_seed=None):
    """Colour number of pixel (x, y) of an FLI frame: background(y) behind
    value 0, first[] for values 1..3 in cell columns 0..2."""
    ram_seed = s if ram_seed is None else ram_seed

    def color(x, y):
        r, c, k = y // 8, x // 4, y % 8
        p = cell_of(r, c)
        v = vals((p % 40) * 4 + x % 4, (p // 40) * 8 + k, s)
        if v == 0:
            return background(y)
        if c < 3:
            return first[v - 1]
        hi, lo = fli_bank_colors(k, p, s)
        return [hi, lo, fli_ram_color(p, ram_seed)][v - 1]
    return color


def in_dark(color):
    return lambda x, y: DARK[color(x, y)]


def pack_backward(data, escape):
    """Flip packing: the stream is read from its end, so it is written
    reversed, for the image reversed."""
    return bytes(reversed(pack_escape(bytes(reversed(data)), escape, True)))


def pack_plus_one(data, escape):
    """Escape, count - 1, value; no end mark."""
    out = bytearray()
    for value, n in runs(data):
        while n:
            take = min(n, 256)
            if take >= 4 or value == escape:
                out += bytes((escape, take - 1, value))
            else:
                out += bytes((value,)) * take
            n -= take
    return out


def interlace_main():
    # DrazLace, both widths: frames 1 and 2 share screen and colour RAM.
    bitmap1, screen, ram = lores_areas(0)
    bitmap2 = bytearray(8000)
    for y in range(200):
        for x in range(160):
            bitmap2[(y // 8) * 320 + (x // 4) * 8 + y % 8] |= vals(x, y, 2) << (6 - 2 * (x % 4))

    def lores_color(s, background):
        def color(x, y):
            hi, lo, cr = cell_colors(y // 8, x // 4)
            return [background, hi, lo, cr][vals(x, y, s)]
        return color

    for flag in (0, 1):
        drl = bytearray(18242)
        drl[0:2] = word(0x5800)
        drl[2:1002] = ram
        drl[1026:2026] = screen
        drl[2050:10050] = bitmap1
        drl[10050] = 0x30 | 6
        drl[10052] = flag
        drl[10242:18242] = bitmap2
        picture = two_frames(lores_color(0, 6), lores_color(2, 6), flag == 1)
        width = 320 if flag else 160
        save("drazlace%d.drl" % flag, drl, width, 200, picture)
        if flag:
            save("drazlace.dlp", word(0x5800) + b"DRAZLACE! 1.0" + bytes((0x42,)) + pack_escape(drl[2:], 0x42, True),
                 width, 200, picture)

    # TruePaint: own screens per frame, always 320 wide.
    screen2 = bytearray(((b >> 4) + 1) % 16 << 4 | ((b & 15) + 1) % 16 for b in screen)
    mci = bytearray(19434)
    mci[0:2] = word(0x9C00)
    mci[2:1002] = screen
    mci[1002] = 13
    mci[1026:9026] = bitmap1
    mci[9218:17218] = bitmap2
    mci[17410:18410] = screen2
    mci[18434:19434] = ram

    def screen2_color(x, y):
        hi, lo, cr = cell_colors(y // 8, x // 4)
        return [13, (hi + 1) % 16, (lo + 1) % 16, cr][vals(x, y, 2)]
    save("truepaint.mci", mci, 320, 200, two_frames(lores_color(0, 13), screen2_color, True))

    # Multi-Lace Editor: 256 cells per frame, four fixed colours.
    mle = bytearray(4098)
    mle[0:2] = word(0x2000)
    for i in range(2048):
        mle[2 + i] = (i * 29 + 7) & 255     # frame 2
        mle[2050 + i] = (i * 13 + 1) & 255  # frame 1
    fixed = [0, 9, 8, 5]

    def mle_value(base, x, y):
        cell = x // 8 + (y // 8) * 40
        if cell > 255:
            return 0
        return (mle[base + cell * 8 + y % 8] >> (6 - 2 * ((x % 8) // 2))) & 3

    def mle_pixel(x, y):
        second = 0 if x == 0 else mle_value(2, x - 1, y)
        return mix(DARK[fixed[mle_value(2050, x, y)]], DARK[fixed[second]])
    save("multilace.mle", mle, 320, 56, mle_pixel)

    # FLI Designer (the byte at 17281 not its background), Flimatic, FLI Graph.
    for name, size, background in (("designer.fli", 17409, None), ("flimatic.flm", 17410, 7)):
        fli = bytearray(size)
        fli[0:2] = word(0x3C00)
        put_fli(fli, 0, 9218, 1026, 2)
        fli[17281] = 0xF0 | 7
        save(name, fli, 160, 200, in_dark(fli_color(0, lambda y, b=background: b or 0)))
    bml = bytearray(17474)
    bml[0:2] = word(0x3B00)
    for y in range(200):
        bml[2 + y] = 0xA0 | (y * 5 + 3) % 16
    put_fli(bml, 1, 9474, 1282, 258)
    save("graph.bml", bml, 160, 200, in_dark(fli_color(1, lambda y: (y * 5 + 3) % 16)))

    # Flip: the 17216-byte image packed backwards behind an 18-byte header.
    flip = bytearray(17216)
    put_fli(flip, 2, 9216, 1024, 0)
    save("flip.fbi", word(0x38F0) + bytes((0x9E,)) + bytes(15) + pack_backward(flip, 0x9E),
         160, 200, in_dark(fli_color(2, lambda y: 0)))

    # FLI Profi: sprites over the first 12 pixels of each line.
    fpr = bytearray(18370)
    fpr[0:2] = word(0x3780)
    for i in range(640):
        fpr[2 + i] = (i * 53 + 11) & 255
    for y in range(200):
        fpr[642 + y] = 0x80 | (y % 16)
        fpr[898 + y] = ((y * 3) % 16) << 4 | 0x0F
    fpr[1098], fpr[1099] = 0xE0 | 12, 0x40 | 13
    put_fli(fpr, 3, 10370, 2178, 1154)
    base = fli_color(3, lambda y: 0)

    def fpr_pixel(x, y):
        if x >= 12:
            return DARK[base(x, y)]
        sprite = y // 42 + (5 if (y + 1) & 2 else 0)
        line = (y // 2) % 21
        v = (fpr[2 + sprite * 64 + line * 3 + x // 4] >> (6 - 2 * (x % 4))) & 3
        if v:
            return DARK[[y % 16, 12, 13][v - 1]]
        if vals(x, y, 3) == 3:
            return DARK[(y * 3) % 16]
        return DARK[base(x, y)]
    save("profi.fpr", fpr, 160, 200, fpr_pixel)

    # CFLI: two pixels per byte of the bank of the line.
    cfli = bytearray(8170)
    cfli[0:2] = word(0x4000)
    for i in range(8168):
        cfli[2 + i] = (i * 7 + i // 1024) & 255
    save("colour.cfli", cfli, 320, 200,
         lambda x, y: DARK[(cfli[2 + (y % 8) * 1024 + (y // 8) * 40 + x // 8] >> (4 if x % 2 == 0 else 0)) & 15])

    # Big FLI: the lower half's cells run on through 1024 and wrap.
    bfli = bytearray(33795)
    bfli[0:3] = word(0x3BFF) + b"b"
    upper_bitmap, upper_banks, ram = fli_areas(0, 1024)
    put_fli(bfli, 0, 9219, 1027, 3, cells=1000)
    bfli[3:1027] = ram
    put_fli(bfli, 1, 25603, 17411, None, cells=1024)
    upper = fli_color(0, lambda y: 0, (15, 15, 0))
    lower = fli_color(1, lambda y: 0, (15, 15, 0), lambda r, c: (r * 40 + c - 24) & 1023, ram_seed=0)
    save("big.bfli", bfli, 160, 400, lambda x, y: DARK[upper(x, y) if y < 200 else lower(x, y - 200)])

    # Flash FLI: one bitmap, two sets of banks and line tables, 160 wide.
    ffli = bytearray(26115)
    ffli[0:3] = word(0x3AFF) + b"f"
    put_fli(ffli, 0, 9475, 1283, 259)
    _, banks2, _ = fli_areas(4)
    for k in range(8):
        ffli[17667 + k * 1024:17667 + k * 1024 + 1000] = banks2[k][:1000]
    for y in range(200):
        ffli[3 + y] = y % 16
        ffli[25859 + y] = 0x50 | (y // 3) % 16
    def ffli_frame2(x, y):
        # The shared bitmap is frame 1's pattern: seed 0 decides the value.
        v = vals(x, y, 0)
        if v == 0:
            return (y // 3) % 16
        if x // 4 < 3:
            return [15, 15, 9][v - 1]
        hi, lo = fli_bank_colors(y % 8, (y // 8) * 40 + x // 4, 4)
        return [hi, lo, fli_ram_color((y // 8) * 40 + x // 4, 0)][v - 1]
    save("flash.ffli", ffli, 160, 200, two_frames(fli_color(0, lambda y: y % 16), ffli_frame2, False))

    # Pixel Perfect, plain and packed (the packed one always black behind 0);
    # each cell row of the lower half is a run of 320 equal bitmap bytes,
    # packed as a run of 256 and one of 64.
    pp = bytearray(33602)
    pp[0:2] = word(0x3C00)
    put_fli(pp, 0, 9218, 1026, 2)
    put_fli(pp, 5, 25602, 17410)
    pp[17281] = 0x30 | 11
    save("perfect.pp", pp, 320, 200,
         two_frames(fli_color(0, lambda y: 11), fli_color(5, lambda y: 11, ram_seed=0), True))
    save("perfect.ppp", word(0x3BFC) + bytes((0x10, 0x10, 0x10, 0xB7)) + pack_plus_one(pp[2:], 0xB7), 320, 200,
         two_frames(fli_color(0, lambda y: 0), fli_color(5, lambda y: 0, ram_seed=0), True))

    # Gunpaint at $4000: line backgrounds in two parts.
    gun = bytearray(33603)
    gun[0:2] = word(0x4000)
    put_fli(gun, 0, 8194, 2, 16386)
    put_fli(gun, 6, 25602, 17410)
    gun_background = lambda y: (y * 7 + 1) % 16
    for y in range(200):
        gun[16209 + y if y < 177 else 18410 + y - 177] = gun_background(y)
    save("gunpaint.gun", gun, 320, 200,
         two_frames(fli_color(0, gun_background), fli_color(6, gun_background, ram_seed=0), True))

    # FunPaint II, plain and packed.
    fun_background = lambda y: (y * 11 + 4) % 16
    image = bytearray(33676)
    put_fli(image, 0, 8192, 0, 16384)
    put_fli(image, 7, 25576, 17384)
    for y in range(200):
        image[16200 + y if y < 100 else 33576 + y - 100] = 0x20 | fun_background(y)
    picture = two_frames(fli_color(0, fun_background), fli_color(7, fun_background, ram_seed=0), True)
    header = word(0x3FF0) + b"FUNPAINT (MT) "
    save("funpaint.fp2", header + bytes((0, 0)) + image, 320, 200, picture)
    save("funpaint.fun", header + bytes((1, 0xF5)) + pack_escape(image, 0xF5, True), 320, 200, picture)

def main():
    os.makedirs(OUT, exist_ok=True)

    # Plain multicolour dump (DrawLoRes).
    save("koala.koa", koala_image(6), 160, 200, lores_pixel(6))

    # Paint Magic: one colour for value 3 everywhere (DrawLoResFixedColor).
    bitmap, screen, _ = lores_areas(0)
    pmg = bytearray(9332)
    pmg[0:2] = word(0x3F8E)
    pmg[116:8116] = bitmap
    pmg[8116] = 0xD0 | 11
    pmg[8119] = 0x70 | 7
    pmg[8308:9308] = screen
    save("paintmagic.pmg", pmg, 160, 200, lores_pixel(11, 7))

    # Boogie Down Paint: escapes $FE and $FF, the image without load address.
    image = koala_image(9)[2:]
    save("boogie.bdp", word(0x5000) + b"BDP 5.00" + bytes((0xFE, 0xFF)) + pack_bdp(image, 0xFE, 0xFF),
         160, 200, lores_pixel(9))

    # Amica Paint: $C2 count value.
    image = koala_image(13)[2:]
    save("amica.ami", word(0x4000) + pack_escape(image, 0xC2, True), 160, 200, lores_pixel(13))

    # Compressed Koala: $FE value count.
    image = koala_image(14)[2:]
    save("koala.gg", word(0x6000) + pack_escape(image, 0xFE, False), 160, 200, lores_pixel(14))

    # Compressed Drazpaint: colour RAM, screen, bitmap, background.
    bitmap, screen, ram = lores_areas(2)
    draz = bytearray(10051)
    draz[2:1002] = ram
    draz[1026:2026] = screen
    draz[2050:10050] = bitmap
    draz[10050] = 2
    save("draz.drp", word(0x5800) + b"DRAZPAINT 1.4" + bytes((0x37,)) + pack_escape(draz[2:], 0x37, True),
         160, 200, lores_pixel(2))

    # Centauri Logo-Editor: four colours for the whole picture.
    bitmap, _, _ = lores_areas(0)
    cle = word(0x6000) + bitmap + bytes((0x7A, 0x35, 0x4E)) + bytes(189)
    colors = [14, 7, 10, 5]
    save("logo.cle", cle, 160, 200, lambda x, y: DARK[colors[value_at(x, y)]])

    # Logo-Painter with its own colours: 40 x 50 codes over a character set.
    lp3 = bytearray(4174)
    lp3[0:2] = word(0x1800)
    for i in range(2000):
        lp3[2 + i] = (i * 7) % 64
    lp3[2045], lp3[2046], lp3[2047], lp3[2048] = 0x36, 0xFD, 0x2C, 0x48
    for code in range(256):
        for line in range(8):
            lp3[2050 + code * 8 + line] = (code * 37 + line * 11) & 255
    lp3_colors = [6, 12, 8, 5]  # 2045, 2047, 2048 low nibbles, 2046 low 3 bits

    def lp3_pixel(x, y):
        code = lp3[2 + (y // 8) * 40 + x // 4]
        pattern = lp3[2050 + code * 8 + y % 8]
        return DARK[lp3_colors[(pattern >> (6 - 2 * (x % 4))) & 3]]
    save("logo.lp3", lp3, 160, 400, lp3_pixel)

    # PETSCII: spaces, the letter A and the reversed at sign in the colours
    # of the colour RAM over the background.
    glyphs = {32: [0] * 8, 1: [0x18, 0x3C, 0x66, 0x7E, 0x66, 0x66, 0x66, 0x00],
              128: [0xC3, 0x99, 0x91, 0x91, 0x9F, 0x99, 0xC3, 0xFF]}

    def text_cell(r, c):
        code = [32, 1, 128][(r * 40 + c) % 3]
        return code, (r + 2 * c) % 16

    def text_pixel(background):
        def pixel(x, y):
            code, ink = text_cell(y // 8, x // 8)
            return DARK[ink if glyphs[code][y % 8] >> (7 - x % 8) & 1 else background]
        return pixel

    codes = bytes(text_cell(r, c)[0] for r in range(25) for c in range(40))
    inks = bytes(0x50 | text_cell(r, c)[1] for r in range(25) for c in range(40))
    pet = bytearray(2026)
    pet[0:2] = word(0x3000)
    pet[2:1002] = codes
    pet[1003] = 0xF0 | 6
    pet[1026:2026] = inks
    save("petscii.pet", pet, 320, 200, text_pixel(6))

    pdr = bytearray(2029)
    pdr[0:2] = word(0x3171)
    pdr[3] = 11
    pdr[5:1005] = codes
    pdr[1029:2029] = inks
    save("petdraw.pdr", pdr, 320, 200, text_pixel(11))

    save("screen.scr", word(0x3000) + codes, 320, 200, text_pixel(0))
    save("screen.col", word(0x3400) + inks)

    # Hires monochrome (set bits white under "Black/white").
    mono = cells_of(40, 25, mono_bit)
    save("mono.hir", word(0x2000) + mono, 320, 200, lambda x, y: WHITE if mono_bit(x, y) else BLACK)

    # Printfox screen and Pagefox page: set bits print black.
    ink = lambda x, y: BLACK if mono_bit(x, y) else WHITE
    save("printfox.bs", b"B" + pack_printfox(mono, True), 320, 200, ink)
    page = cells_of(24, 10, mono_bit)
    save("pagefox.pg", b"P" + bytes((10, 24)) + b"TEST\0" + pack_printfox(page, False), 192, 80, ink)

    # Star Painter: 12 x 7 cells.
    save("star.gr", bytes((12, 7)) + cells_of(12, 7, mono_bit), 96, 56, ink)

    interlace_main()



# --- Hires pictures: a bit pattern under per-cell (or per-line) ink and paper

def hires_bit(x, y):
    return ((x ^ y) >> 1 ^ x // 13 ^ y // 11) & 1


def hires_colors(r, c, k=0):
    return (r + c + k) % 16, (3 * r + c + 5 + 2 * k) % 16


def hires_bitmap(bit=hires_bit):
    bitmap = bytearray(8000)
    for y in range(200):
        for x in range(320):
            if bit(x, y):
                bitmap[(y // 8) * 320 + (x // 8) * 8 + y % 8] |= 0x80 >> (x % 8)
    return bitmap


def hires_screen(k=0):
    return bytes(hires_colors(r, c, k)[0] << 4 | hires_colors(r, c, k)[1] for r in range(25) for c in range(40))


def hires_pixel(per_line=False, height=200):
    def pixel(x, y):
        ink, paper = hires_colors(y // 8, x // 8, y % 8 if per_line else 0)
        return DARK[ink if hires_bit(x, y) else paper]
    return pixel


def pack_count_first(data, escape, zero_is_256):
    """Escape, count, value runs; a count of 0 stands for 256 when zero_is_256."""
    out = bytearray()
    limit = 256 if zero_is_256 else 255
    for value, n in runs(data):
        while n:
            take = min(n, limit)
            if take >= 4 or value == escape:
                out += bytes((escape, take & 255, value))
            else:
                out += bytes((value,)) * take
            n -= take
    return out


def hires_fixtures():
    bitmap, screen = hires_bitmap(), hires_screen()

    # Doodle dump at $5C00: screen at 2, bitmap at 1026; and packed as ".jj".
    doodle = bytearray(9218)
    doodle[0:2] = word(0x5C00)
    doodle[2:1002] = screen
    doodle[1026:9026] = bitmap
    save("doodle.dd", doodle, 320, 200, hires_pixel())
    save("doodle.jj", word(0x5C00) + pack_escape(doodle[2:], 0xFE, False), 320, 200, hires_pixel())

    # Interpaint at $4000: bitmap, screen.
    save("interpaint.iph", word(0x4000) + bitmap + screen, 320, 200, hires_pixel())

    # Hires FLI: bank k serves line k of every cell.
    afli = bytearray(16385)
    afli[0:2] = word(0x4000)
    for k in range(8):
        afli[2 + k * 1024:2 + k * 1024 + 1000] = hires_screen(k)
    afli[8194:16194] = bitmap
    save("afli.afl", afli, 320, 200, hires_pixel(True))
    manager = bytearray(16385)
    manager[0:3] = word(0x4000) + b"\xff"
    manager[322:8322] = bitmap
    for k in range(8):
        manager[8234 + k * 1024:8234 + k * 1024 + 960] = hires_screen(k)[:960]
    save("manager.him", manager, 320, 192, hires_pixel(True))

    # Loadstar $A8 with 12 cell rows: cells in order, escape $EE, then the
    # screen with escape $00.
    rows = 12
    cells = bytearray()
    for r in range(rows):
        for c in range(40):
            cells += bitmap[r * 320 + c * 8:r * 320 + c * 8 + 8]
    shp = bytes((0, 0, 0xA8, rows, 0xEE)) + pack_count_first(cells, 0xEE, True)
    shp += pack_count_first(screen[:rows * 40], 0x00, True)
    save("loadstar.shp", shp, 320, rows * 8, hires_pixel())

    # GoDot 4-bit: value v shows colour G[v]; v = (x div 3 + y div 5) mod 16.
    g = [0, 6, 9, 11, 2, 4, 8, 12, 14, 10, 5, 15, 3, 7, 13, 1]
    value = lambda x, y: (x // 3 + y // 5) % 16
    data = bytearray()
    for r in range(25):
        for c in range(40):
            for k in range(8):
                for i in range(4):
                    x, y = c * 8 + 2 * i, r * 8 + k
                    data.append(value(x, y) << 4 | value(x + 1, y))
    save("godot.4bt", b"GOD0" + pack_count_first(data, 0xAD, True) + b"\xad", 320, 200,
         lambda x, y: DARK[g[value(x, y)]])

    # UFLI packed at $8000 with escape $E7: banks of their own per line pair
    # and an empty sprite layer with sprite colour 9, so the first three cell
    # columns show colour 9 where the bitmap is clear.
    ufli = bytearray(16194)
    ufli[0:2] = word(0x4000)
    ufli[4082] = 9
    for b in range(4):
        ufli[4098 + b * 1024:4098 + b * 1024 + 1000] = hires_screen(2 * b)
    ufli[8194:16194] = bitmap

    def ufli_pixel(x, y):
        ink, paper = hires_colors(y // 8, x // 8, (y % 8) // 2 * 2)
        if hires_bit(x, y):
            return DARK[ink]
        return DARK[9 if x < 24 else paper]
    save("ufli.ufl", word(0x8000) + b"\xe7" + pack_count_first(ufli[2:], 0xE7, True), 320, 200, ufli_pixel)

    # Two-frame pictures whose second frame holds the inverted bits under
    # swapped nibbles: every pixel shows the same colour in both frames, so
    # the mix is that colour, while a frame's bitmap read with the other
    # frame's colours would not be.
    inverted = bytes(b ^ 0xFF for b in bitmap)
    swap = lambda area: bytes((b >> 4) | (b & 15) << 4 for b in area)
    hlf = bytearray(24578)
    hlf[0:2] = word(0x2000)
    hlf[2:8002] = bitmap
    hlf[10242:11242] = screen
    hlf[16386:24386] = inverted
    hlf[9218:10218] = swap(screen)
    save("interlace.hlf", hlf, 320, 200, hires_pixel())
    eci = bytearray(32770)
    eci[0:2] = word(0x4000)
    eci[2:8002] = bitmap
    eci[16386:24386] = inverted
    for k in range(8):
        eci[8194 + k * 1024:8194 + k * 1024 + 1000] = hires_screen(k)
        eci[24578 + k * 1024:24578 + k * 1024 + 1000] = swap(hires_screen(k))
    save("eci.eci", eci, 320, 200, hires_pixel(True))


if __name__ == "__main__":
    main()
    hires_fixtures()
