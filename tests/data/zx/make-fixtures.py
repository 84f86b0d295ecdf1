#!/usr/bin/env python3
"""Makes the ZX tape and snapshot fixtures of this folder.

The hand-made files are written here from the format descriptions; the
rest are converted from them with fuse-emulator-utils (snapconv, rzxtool,
tapeconv), which must be installed. Run from anywhere; writes beside itself.
The screens are the patterns the tests rebuild in code (ZxPatternScreen).
Beside every file that holds a screen the script writes the picture that
screen shows (NAME.EXT.png), decoded here from the pattern by the screen
layout with the default "Linear" palette type (normal level 188, bright
255; a 6144-byte screen is black and white, set bits black).
"""
import os
import struct
import subprocess
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def pattern(kind):
    """Screen pattern 0 (the normal screen) or 1 (the 128K shadow screen)."""
    out = bytearray(6912)
    for i in range(6912):
        if kind == 0:
            band = (i // 32) % 4
            if band == 0:
                out[i] = 0xED
            elif band == 1:
                out[i] = (i // 32) & 0xFF
            else:
                out[i] = (i * 13 + (i >> 8)) & 0xFF
        else:
            out[i] = 0 if (i // 48) % 3 == 0 else (i * 29 + 7) & 0xFF
    return bytes(out)


def filler(bank):
    """16 KB of RAM bank `bank` that is not a screen pattern."""
    return bytes((bank * 37 + (j >> 6)) & 0xFF for j in range(16384))


def bank(number, screen=None):
    data = bytearray(filler(number))
    if screen is not None:
        data[:6912] = screen
    return bytes(data)


def line_offset(y):
    return ((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2)


def zx_colour(n):
    level = 188 if n < 8 else 255
    return bytes((level if n & 2 else 0, level if n & 4 else 0, level if n & 1 else 0))


def screen_rows(screen):
    """The picture rows of a 6912-byte colour or 6144-byte black-and-white screen."""
    rows = []
    for y in range(192):
        row = bytearray()
        for x in range(256):
            on = (screen[line_offset(y) + x // 8] >> (7 - (x & 7))) & 1
            if len(screen) == 6144:
                row += b"\x00\x00\x00" if on else b"\xff\xff\xff"
                continue
            attr = screen[6144 + (y // 8) * 32 + x // 8]
            bright = 8 if attr & 0x40 else 0
            row += zx_colour(((attr if on else attr >> 3) & 7) | bright)
        rows.append(bytes(row))
    return rows


def write_picture(name, screen):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + row for row in screen_rows(screen))
    write(name + ".png", b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 256, 192, 8, 2, 0, 0, 0))
          + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def run(*args):
    subprocess.run(list(args), check=True, cwd=HERE)


def sna_header(sp):
    # I, HL', DE', BC', AF', HL, DE, BC, IY, IX, IFF2, R, AF, SP, IM, border
    return struct.pack("<BHHHHHHHHHBBHHBB", 0x3F, 0, 0, 0, 0, 0x1234, 0, 0, 0x5C3A, 0, 0, 0, 0x0044, sp, 1, 7)


def sna48():
    ram = bytearray(bank(5, pattern(0)) + bank(2) + bank(0))
    sp = 0xFF00
    ram[sp - 0x4000:sp - 0x4000 + 2] = struct.pack("<H", 0x8000)  # PC on the stack
    return sna_header(sp) + bytes(ram)


def sna128():
    # Bank 0 paged in at 0xC000, the shadow screen shown (port 0x7FFD bit 3).
    port = 0x08
    data = sna_header(0xFF00) + bank(5, pattern(0)) + bank(2) + bank(0)
    data += struct.pack("<HBB", 0x8000, port, 0)
    for number in (1, 3, 4, 6):
        data += bank(number)
    data += bank(7, pattern(1))
    return data


def tap_block(flag, body):
    block = bytes([flag]) + body
    checksum = 0
    for b in block:
        checksum ^= b
    block += bytes([checksum])
    return struct.pack("<H", len(block)) + block


def tap_header(kind, name, length, param1, param2):
    return tap_block(0, bytes([kind]) + name.ljust(10).encode() + struct.pack("<HHH", length, param1, param2))


def rzx_header():
    return b"RZX!" + bytes([0, 13]) + struct.pack("<I", 0)


def rzx_snapshot_block(flags, extension, unpacked, data):
    body = struct.pack("<I", flags) + extension + struct.pack("<I", unpacked) + data
    return bytes([0x30]) + struct.pack("<I", len(body) + 5) + body


def tzx_standard_block(tap_bytes):
    """The TAP blocks of tap_bytes as TZX standard speed blocks."""
    out = b""
    pos = 0
    while pos < len(tap_bytes):
        (length,) = struct.unpack_from("<H", tap_bytes, pos)
        out += bytes([0x10]) + struct.pack("<HH", 1000, length) + tap_bytes[pos + 2:pos + 2 + length]
        pos += 2 + length
    return out


def main():
    screen = pattern(0)

    # Snapshots made by hand, then converted.
    write("sna48.sna", sna48())
    write("sna128.sna", sna128())
    for source in ("sna48", "sna128"):
        run("snapconv", f"{source}.sna", f"{source}.z80")
        run("snapconv", "-n", f"{source}.sna", f"{source}-raw.z80")
        run("snapconv", f"{source}.sna", f"{source}.szx")
        run("snapconv", "-n", f"{source}.sna", f"{source}-raw.szx")

    # Recordings: an empty one made by hand, the snapshots inserted by rzxtool.
    write("empty.rzx", rzx_header())
    run("rzxtool", "-i", "0,sna48.z80", "empty.rzx", "z80-48.rzx")
    run("rzxtool", "-u", "-i", "0,sna128.z80", "empty.rzx", "z80-128-raw.rzx")
    # An RZX holding the 48K SNA uncompressed, made by hand.
    creator = bytes([0x10]) + struct.pack("<I", 29) + b"Chromavert test\0\0\0\0\0" + struct.pack("<HH", 1, 0)
    write("sna48.rzx", rzx_header() + creator + rzx_snapshot_block(0, b"sna\0", 49179, sna48()))

    # An SP snapshot of 16 KB, by hand.
    sp_header = b"SP" + struct.pack("<HHHHHHHHHHHHBBHHHBBH", 16384, 16384, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     0, 0x3F, 0xFF00, 0x8000, 0, 7, 0, 0)
    assert len(sp_header) == 38
    write("screen.sp", sp_header + bank(5, screen))

    # Tapes by hand: a BASIC program of 300 bytes, then the screen as code.
    basic = bytes((i * 7) & 0xFF for i in range(300))
    tap = tap_header(0, "loader", 300, 10, 300) + tap_block(255, basic)
    tap += tap_header(3, "screen", 6912, 16384, 32768) + tap_block(255, screen)
    write("screen.tap", tap)
    write("bw.tap", tap_header(3, "bw", 6144, 16384, 32768) + tap_block(255, screen[:6144]))
    run("tapeconv", "screen.tap", "screen.tzx")
    # A loading screen (the shadow pattern) in a custom info block after the
    # program, then a second TZX glued on that holds the screen: the walk
    # steps over the custom info and the glue block.
    write("shadow.scr", pattern(1))
    write("program.tap", tap_header(0, "loader", 300, 10, 300) + tap_block(255, basic))
    write("code.tap", tap_header(3, "screen", 6912, 16384, 32768) + tap_block(255, screen))
    run("tapeconv", "-s", "shadow.scr", "program.tap", "program.tzx")
    run("tapeconv", "code.tap", "code.tzx")
    with open(os.path.join(HERE, "program.tzx"), "rb") as head, open(os.path.join(HERE, "code.tzx"), "rb") as tail:
        write("custom.tzx", head.read() + tail.read())
    for name in ("shadow.scr", "program.tap", "code.tap", "program.tzx", "code.tzx"):
        os.remove(os.path.join(HERE, name))
    # An emulation info block (0x34) before the screen: the walk cannot step over it.
    emulation = bytes([0x34]) + bytes(8)
    write("emulation.tzx", b"ZXTape!\x1a\x01\x14" + emulation + tzx_standard_block(tap))

    # The pictures of one or two files per reader, the cheapest for the
    # walk's damage sweep (a Z80 or SZX file is inflated again at every cut):
    # a 128K snapshot shows the screen its paging register selects, the
    # custom TZX the screen after the glue block.
    for name in ("screen.tap", "custom.tzx", "screen.sp", "sna48.sna", "sna48.z80", "sna48.szx", "sna48.rzx"):
        write_picture(name, screen)
    write_picture("z80-128-raw.rzx", pattern(1))
    write_picture("bw.tap", screen[:6144])


if __name__ == "__main__":
    main()
