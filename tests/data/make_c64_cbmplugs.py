#!/usr/bin/env python3
"""Writes the Commodore 64 fixtures of tests/data/c64/cbmplugs/ with an
independent reader and writer of the machine's formats: the file plug-ins of
the Debian package gimp-cbmplugs, run by gimp-console in batch mode.

For each format a picture of colour numbers that keeps the format's limits
per cell is written here as an indexed PNG in the plug-ins' colours (they
are the "Dark" colours); the plug-in's saver turns it into the native file,
and the plug-in's loader reads that file back into NAME.EXT.png, the
expected picture. The multicolour loaders give every pixel twice across:
their pictures are halved to 160 x 200 without resampling. The savers take
the multicolour background from the editor's background colour.

Needs: apt-get install gimp gimp-cbmplugs. Python 3 alone otherwise.
"""
import os
import shutil
import struct
import subprocess
import tempfile
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "c64", "cbmplugs")

DARK = [0x000000, 0xFFFFFF, 0x68372B, 0x70A4B2, 0x6F3D86, 0x588D43, 0x352879, 0xB8C76F,
        0x6F4F25, 0x433900, 0x9A6759, 0x444444, 0x6C6C6C, 0x9AD284, 0x6C5EB5, 0x959595]


def write_indexed_png(path, width, height, index):
    """index(x, y) -> colour number; an 8-bit PNG over the 16 colours."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        rows += bytes(index(x, y) for x in range(width))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    palette = b"".join(bytes(((c >> 16) & 255, (c >> 8) & 255, c & 255)) for c in DARK)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
    png += chunk(b"PLTE", palette) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def critical_chunks(png):
    """The PNG without its ancillary chunks: the editor stamps its colour
    profile with the time of the run, and a rerun should give the same bytes."""
    result, i = png[:8], 8
    while i < len(png):
        (length,) = struct.unpack(">I", png[i:i + 4])
        end = i + 12 + length
        if png[i + 4] & 0x20 == 0:  # an upper-case first letter: critical
            result += png[i:end]
        i = end
    return result


def multicolour(background, seed):
    """A 320 x 200 picture of 160 double-width pixels: per 4 x 8 cell three
    distinct colours besides the background; some cells keep to two values."""
    others = [n for n in range(16) if n != background]

    def index(x, y):
        x //= 2
        r, c = y // 8, x // 4
        start, step = (r * 11 + c * 7 + seed) % 15, 1 + (r + c + seed) % 4
        colours = [background] + [others[(start + k * step) % 15] for k in range(3)]
        value = ((x * x + 3 * y + x * y // 4) // 2 + r + seed) % 4
        if (r * 40 + c + seed) % 17 == 0:
            value &= 1
        return colours[value]

    return index


def hires(seed):
    """320 x 200, two distinct colours per 8 x 8 cell; some cells solid."""

    def index(x, y):
        r, c = y // 8, x // 8
        paper = (r * 5 + c * 3 + seed) % 16
        ink = (paper + 1 + (r + c * 7 + seed) % 15) % 16
        if (r * 40 + c + seed) % 13 == 0:
            return paper
        return ink if ((x * 5 + y * y + x * y + seed) >> 2) & 1 else paper

    return index


# (file, picture, background or None for hires, saver, loader)
FIXTURES = [
    ("koala.koa", multicolour(6, 0), 6, "file-koala-paint-save", "file-koala-paint-load"),
    ("artist64.a64", multicolour(11, 5), 11, "file-artist64-save", "file-artist64-load"),
    ("interpaint.ipt", multicolour(14, 9), 14, "file-interpaint-lores-save", "file-interpaint-lores-load"),
    ("artstudio.art", hires(0), None, "file-artstudio-save", "file-artstudio-load"),
    ("interpaint.iph", hires(7), None, "file-interpaint-hires-save", "file-interpaint-hires-load"),
]

SCRIPT_HEAD = """
(gimp-context-set-interpolation INTERPOLATION-NONE)
(define (cv-fixture in save load out expected width)
  (let* ((image (car (gimp-file-load RUN-NONINTERACTIVE in in)))
         (drawable (car (gimp-image-get-active-drawable image))))
    (save RUN-NONINTERACTIVE image drawable out out)
    (gimp-image-delete image))
  (let* ((image (car (load RUN-NONINTERACTIVE out out))))
    (if (< width (car (gimp-image-width image))) (gimp-image-scale image width 200))
    (file-png-save RUN-NONINTERACTIVE image (car (gimp-image-get-active-drawable image))
                   expected expected 0 9 0 0 0 0 0)
    (gimp-image-delete image)))
"""


def main():
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        lines = [SCRIPT_HEAD]
        for name, picture, background, saver, loader in FIXTURES:
            source = os.path.join(work, name + ".in.png")
            write_indexed_png(source, 320, 200, picture)
            if background is not None:
                c = DARK[background]
                lines.append("(gimp-context-set-background (list %d %d %d))" % (c >> 16, (c >> 8) & 255, c & 255))
            native, expected = os.path.join(work, name), os.path.join(work, name + ".png")
            lines.append('(cv-fixture "%s" %s %s "%s" "%s" %d)'
                         % (source, saver, loader, native, expected, 320 if background is None else 160))
        lines.append("(gimp-quit 0)")
        home = os.path.join(work, "home")
        os.makedirs(home)
        subprocess.run(["gimp-console", "-i", "-d", "-f", "-b", "-"], input="\n".join(lines).encode(),
                       env=dict(os.environ, HOME=home), check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        for name, *_ in FIXTURES:
            shutil.copyfile(os.path.join(work, name), os.path.join(OUT, name))
            with open(os.path.join(work, name + ".png"), "rb") as f:
                png = f.read()
            with open(os.path.join(OUT, name + ".png"), "wb") as f:
                f.write(critical_chunks(png))


if __name__ == "__main__":
    main()
