#!/usr/bin/env python3
"""Makes the Amiga reader fixtures of tests/data/amiga.

A sample photo reduced with pamscale/pnmquant and written by netpbm's
ppmtoilbm; the expected picture is what netpbm's ilbmtoppm makes of the
file, written through pnmtopng. The pictures are small so that the damage
sweep over every reader stays quick.

Run from anywhere: python3 tests/data/make_amiga.py
"""
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "amiga")
PHOTOS = os.path.join(HERE, "..", "..", "..", "shared", "data")
if not os.path.isdir(PHOTOS):
    PHOTOS = "/work/shared/data"


def sh(command):
    return subprocess.run(command, shell=True, check=True, capture_output=True).stdout


def netpbm(name, photo, colours, options):
    path = os.path.join(OUT, name)
    ppm = sh(f"pngtopnm '{os.path.join(PHOTOS, photo)}' | pamscale -xsize 48 -ysize 30 | pnmquant {colours}")
    with open(path, "wb") as f:
        f.write(subprocess.run(f"ppmtoilbm {options}", shell=True, check=True, input=ppm,
                               capture_output=True).stdout)
    sh(f"ilbmtoppm '{path}' | pnmtopng > '{path}.png'")


os.makedirs(OUT, exist_ok=True)
netpbm("netpbm_32.iff", "astronaut.png", 32, "-compress")
netpbm("netpbm_8.iff", "coffee.png", 8, "-nocompress")


# --- The other IFF forms and the AMOS banks ---
#
# RGB8 and RGBN files are netpbm's (ppmtoilbm -rgb8 / -rgbn, expected
# ilbmtoppm | pamdepth 255). The other files are built here from the format
# descriptions, from pictures made up here; their expected pictures are
# worked out here from those pictures, not by the reader under test.
import random
import struct


def be16(v):
    return struct.pack(">H", v & 0xFFFF)


def be32(v):
    return struct.pack(">I", v & 0xFFFFFFFF)


def chunk(ident, data, pad=True):
    result = ident.encode("latin-1") + be32(len(data)) + data
    if pad and len(data) % 2:
        result += b"\0"
    return result


def form(kind, chunks):
    body = kind.encode("latin-1") + b"".join(chunks)
    return b"FORM" + be32(len(body)) + body


def bmhd(w, h, planes, compression, masking=0, pad=0, xaspect=0, yaspect=0, page_w=0, page_h=0):
    return chunk("BMHD", struct.pack(">HHhhBBBBHBBhh", w, h, 0, 0, planes, masking, compression, pad, 0,
                                     xaspect, yaspect, page_w, page_h))


def byterun1(data):
    """ByteRun1: runs of three or more equal bytes, literals of up to 128 bytes."""
    out = bytearray()
    i = 0
    literal = bytearray()

    def flush():
        while literal:
            part = literal[:128]
            out.append(len(part) - 1)
            out.extend(part)
            del literal[:128]

    while i < len(data):
        run = 1
        while i + run < len(data) and data[i + run] == data[i] and run < 128:
            run += 1
        if run >= 3:
            flush()
            out.extend([257 - run, data[i]])
            i += run
        else:
            literal.extend(data[i:i + run])
            i += run
    flush()
    return bytes(out)


def write_png(path, width, height, pixels):
    ppm = b"P6\n%d %d\n255\n" % (width, height) + bytes(c for rgb in pixels for c in rgb)
    with open(path, "wb") as f:
        f.write(subprocess.run("pnmtopng", shell=True, check=True, input=ppm, capture_output=True).stdout)


def write(name, data, width, height, pixels):
    path = os.path.join(OUT, name)
    with open(path, "wb") as f:
        f.write(data)
    write_png(path + ".png", width, height, pixels)


def color12(word):
    return tuple(17 * ((word >> s) & 15) for s in (8, 4, 0))


def whole_planes(indexes, width, height, planes, row_bytes):
    """Plane after plane, each height rows of row_bytes, leftmost pixel in bit 7."""
    out = bytearray()
    for p in range(planes):
        for y in range(height):
            row = bytearray(row_bytes)
            for x in range(width):
                if indexes[y * width + x] >> p & 1:
                    row[x // 8] |= 0x80 >> (x % 8)
            out.extend(row)
    return bytes(out)


def netpbm_truecolour(name, photo, option):
    path = os.path.join(OUT, name)
    ppm = sh(f"pngtopnm '{os.path.join(PHOTOS, photo)}' | pamscale -xsize 40 -ysize 24")
    with open(path, "wb") as f:
        f.write(subprocess.run(f"ppmtoilbm {option}", shell=True, check=True, input=ppm,
                               capture_output=True).stdout)
    sh(f"ilbmtoppm '{path}' | pamdepth 255 | pnmtopng > '{path}.png'")


def pbm_files(rnd):
    # 7 x 5, rows padded to 8 bytes, packed; 16 colours and a colour range.
    w, h = 7, 5
    indexes = [rnd.randrange(16) if rnd.random() < 0.5 else 3 for _ in range(w * h)]
    rows = b"".join(bytes(indexes[y * w:(y + 1) * w]) + b"\x09" for y in range(h))
    cmap = [(i * 16, 255 - i * 16, (i * 77) & 255) for i in range(16)]
    crng = chunk("CRNG", be16(0) + be16(8192) + be16(1) + bytes([2, 5]))
    data = form("PBM ", [bmhd(w, h, 8, 1, page_w=320, page_h=200), chunk("CAMG", be32(0)),
                         chunk("CMAP", bytes(c for rgb in cmap for c in rgb)), crng, chunk("BODY", byterun1(rows))])
    write("hand_pbm_odd.iff", data, w, h, [cmap[i] for i in indexes])
    # 5 x 3 raw without a colour map: 256 levels of gray.
    w, h = 5, 3
    values = [rnd.randrange(256) for _ in range(w * h)]
    rows = b"".join(bytes(values[y * w:(y + 1) * w]) + b"\xFF" for y in range(h))
    write("hand_pbm_gray.iff", form("PBM ", [bmhd(w, h, 8, 0), chunk("BODY", rows)]), w, h,
          [(v, v, v) for v in values])


def anim_file(rnd):
    # The first frame an ACBM of 20 x 6 in 3 planes; a delta frame follows.
    w, h, planes = 20, 6, 3
    indexes = [(x // 3 + y * 2 + rnd.randrange(2)) % 8 for y in range(h) for x in range(w)]
    cmap = [(i * 36, 200 - i * 20, 255 - i * 30) for i in range(8)]
    frame = form("ACBM", [bmhd(w, h, planes, 0, pad=0x80), chunk("CMAP", bytes(c for rgb in cmap for c in rgb)),
                          chunk("ABIT", whole_planes(indexes, w, h, planes, 4))])
    delta = form("ILBM", [chunk("ANHD", bytes(40)), chunk("DLTA", bytes(64))])
    write("hand_anim_acbm.iff", form("ANIM", [frame, delta]), w, h, [cmap[i] for i in indexes])


def deep_files(rnd):
    # DEEP, red, green and blue as deltas through a 16-word table (word 8
    # has only its high byte set: no change).
    w, h = 12, 5
    table = [0x0000, 1, 2, 3, 5, 8, 13, 21, 0x0100, 0x00FF, 0x00FE, 0x00FD, 0x00FB, 0x00F8, 0x00F3, 0x00EB]
    values = [[0] * 3 for _ in range(w * h)]
    nibbles = []
    for y in range(h):
        for e in range(3):
            if len(nibbles) % 2:
                nibbles.append(0)
            total, x = 0, 0
            while x < w:
                if rnd.random() < 0.2:
                    count = rnd.randrange(4)
                    nibbles += [0, count]
                    for _ in range(count + 1):
                        if x < w:
                            values[y * w + x][e] = total
                            x += 1
                    continue
                v = rnd.randrange(1, 16)
                nibbles.append(v)
                if table[v] & 0xFF:
                    total = (total + table[v]) & 0xFF
                values[y * w + x][e] = total
                x += 1
    if len(nibbles) % 2:
        nibbles.append(0)
    body = bytes(nibbles[i] << 4 | nibbles[i + 1] for i in range(0, len(nibbles), 2))
    dpel = be32(3) + b"".join(be16(t) + be16(8) for t in (1, 2, 3))
    data = form("DEEP", [chunk("DGBL", be16(320) + be16(200) + be16(5) + bytes([10, 11])),
                         chunk("DPEL", dpel), chunk("DLOC", be16(w) + be16(h) + be32(0)),
                         chunk("TVDC", b"".join(be16(t) for t in table)), chunk("DBOD", body)])
    write("hand_deep_tvdc.iff", data, w, h, [tuple(v) for v in values])
    # TVPP, four elements (alpha last), ByteRun1.
    w, h = 9, 4
    pixels = [(rnd.randrange(256), 40, rnd.choice((0, 255)), rnd.randrange(256)) for _ in range(w * h)]
    dpel = be32(4) + b"".join(be16(t) + be16(8) for t in (1, 2, 3, 4))
    data = form("TVPP", [chunk("DGBL", be16(w) + be16(h) + be16(1) + bytes([1, 1])), chunk("DPEL", dpel),
                         chunk("DLOC", be16(w) + be16(h) + be32(0)),
                         chunk("DBOD", byterun1(bytes(c for p in pixels for c in p)))])
    write("hand_tvpp_packed.iff", data, w, h, [p[:3] for p in pixels])


def amos_pack(sequence):
    """PICDATA, RLEDATA and POINTS of bytes in the order the banks visit them."""
    pic = bytearray([sequence[0]])
    current = sequence[0]
    bits = []
    for v in sequence:
        bits.append(1 if v != current else 0)
        if v != current:
            pic.append(v)
            current = v
    bits += [0] * (-len(bits) % 8)
    rle_bytes = [int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8)]
    rle = bytearray([rle_bytes[0]])
    point_bits = [0]
    for m in range(1, len(rle_bytes)):
        new = rle_bytes[m] != rle_bytes[m - 1]
        point_bits.append(int(new))
        if new:
            rle.append(rle_bytes[m])
    point_bits += [0] * (-len(point_bits) % 8)
    points = bytes(int("".join(map(str, point_bits[i:i + 8])), 2) for i in range(0, len(point_bits), 8))
    return bytes(pic), bytes(rle), points


def amos_bank(width, height, lines, planes, mode, palette, indexes, screen=(320, 256), points_first=False):
    row_bytes = width // 8
    plane_bytes = whole_planes(indexes, width, height, planes, row_bytes)
    sequence = []
    for p in range(planes):
        for j in range(height // lines):
            for k in range(row_bytes):
                for l in range(lines):
                    sequence.append(plane_bytes[p * row_bytes * height + (j * lines + l) * row_bytes + k])
    pic, rle, points = amos_pack(sequence)
    first = 24 + len(pic)
    if points_first:
        points_at, rle_at, streams = first, first + len(points), pic + points + rle
    else:
        rle_at, points_at, streams = first, first + len(rle), pic + rle + points
    screen_header = (bytes([0x12, 0x03, 0x19, 0x90]) + be16(screen[0]) + be16(screen[1]) + bytes(12) + be16(mode) +
                     be16(1 << planes) + be16(planes) +
                     b"".join(be16(palette[i] if i < len(palette) else 0) for i in range(32)))
    picture_header = (bytes([0x06, 0x07, 0x19, 0x63]) + be16(0) + be16(0) + be16(row_bytes) +
                      be16(height // lines) + be16(lines) + be16(planes) + be32(rle_at) + be32(points_at))
    rest = b"Pac.Pic." + screen_header + picture_header + streams
    # The bank length counts from the name on; its top bit is a flag.
    return b"AmBk" + be16(10) + be16(0) + be32(0x80000000 | len(rest)) + rest


def amos_files(rnd):
    bank = amos_bank
    # Four planes, lumps of 4 lines, a smooth picture with runs.
    w, h = 32, 12
    palette = [rnd.randrange(4096) for _ in range(16)]
    indexes = [(x // 5 + y // 3) % 16 if rnd.random() < 0.9 else rnd.randrange(16) for y in range(h) for x in range(w)]
    write("hand_amos_4planes.abk", bank(w, h, 4, 4, 0, palette, indexes), w, h,
          [color12(palette[i]) for i in indexes])
    # Extra-half-brite, the POINTS stream before RLEDATA.
    w, h = 16, 8
    palette = [rnd.randrange(4096) for _ in range(32)]
    indexes = [rnd.randrange(64) if rnd.random() < 0.4 else (x + y) % 64 for y in range(h) for x in range(w)]
    colours = [color12(c) for c in palette] + [tuple(17 * (((c >> s) & 15) // 2) for s in (8, 4, 0)) for c in palette]
    write("hand_amos_ehb.abk", bank(w, h, 2, 6, 0, palette, indexes, points_first=True), w, h,
          [colours[i] for i in indexes])
    # Hold-and-modify.
    w, h = 16, 4
    palette = [rnd.randrange(4096) for _ in range(16)]
    indexes = [rnd.randrange(64) for _ in range(w * h)]
    pixels = []
    for y in range(h):
        held = list(color12(palette[0]))
        for x in range(w):
            v = indexes[y * w + x]
            if v >> 4 == 0:
                held = list(color12(palette[v & 15]))
            else:
                held[{1: 2, 2: 0, 3: 1}[v >> 4]] = 17 * (v & 15)
            pixels.append(tuple(held))
    write("hand_amos_ham6.abk", bank(w, h, 1, 6, 0x8800, palette, indexes, screen=(640, 200)), w, h, pixels)


def sprite_bank(kind, objects, palette):
    data = kind.encode("latin-1") + be16(len(objects))
    for width, height, planes, indexes in objects:
        data += be16(width // 16) + be16(height) + be16(planes) + be16(0) + be16(0)
        if planes:
            data += whole_planes(indexes, width, height, planes, width // 8)
    return data + b"".join(be16(c) for c in palette)


def sprite_files(rnd):
    palette = [rnd.randrange(4096) for _ in range(32)]
    colours = [color12(c) for c in palette]
    # A sheet: a 16 x 16 object of 2 planes, an empty one, a 32 x 8 object of 4 planes.
    a = [rnd.randrange(4) for _ in range(16 * 16)]
    b = [rnd.randrange(16) for _ in range(32 * 8)]
    data = sprite_bank("AmSp", [(16, 16, 2, a), (0, 0, 0, []), (32, 8, 4, b)], palette)
    # One line 16 + 8 + 32 wide, 8 pixels of margin, the lower object centred.
    sheet_w, sheet_h = 72, 32
    sheet = [0] * (sheet_w * sheet_h)
    for (left, top, w, h, idx) in ((8, 8, 16, 16, a), (32, 12, 32, 8, b)):
        for y in range(h):
            for x in range(w):
                sheet[(top + y) * sheet_w + left + x] = idx[y * w + x]
    write("hand_amos_sprites.abk", data, sheet_w, sheet_h, [colours[i] for i in sheet])
    # One icon of 5 planes.
    c = [rnd.randrange(32) for _ in range(32 * 6)]
    write("hand_amos_icon.abk", sprite_bank("AmIc", [(32, 6, 5, c)], palette), 32, 6, [colours[i] for i in c])


netpbm_truecolour("netpbm_rgb8.iff", "astronaut.png", "-rgb8")
netpbm_truecolour("netpbm_rgbn.iff", "coffee.png", "-rgbn")
random.seed(40)
pbm_files(random)
anim_file(random)
deep_files(random)
amos_files(random)
sprite_files(random)
