#!/usr/bin/env bash
# Writes the seeds of fuzz_offered into tests/fuzz/offered_seeds: one 8 x 6
# picture (ImageMagick) in each type the target offers (netpbm), behind the
# byte that names that type (0 PNG, 1 BMP, 2 JPEG, 3 GIF).
set -euo pipefail
out=$(cd "$(dirname "$0")" && pwd)/offered_seeds
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
convert -size 8x6 xc: -sparse-color Bilinear '0,0 red 7,0 yellow 0,5 blue 7,5 white' -depth 8 ppm:base.ppm
mkdir -p "$out"
{ printf '\000'; pnmtopng base.ppm; } > "$out/png"
{ printf '\001'; ppmtobmp -bpp 24 base.ppm 2>/dev/null; } > "$out/bmp"
{ printf '\002'; pnmtojpeg -quality 75 base.ppm; } > "$out/jpeg"
{ printf '\003'; pnmquant 16 base.ppm 2>/dev/null | pamtogif 2>/dev/null; } > "$out/gif"
# netpbm writes BMPs bottom-up; a top-down one is that file with its rows
# in the other order and its height negated.
python3 - "$out/bmp" "$out/bmp-top-down" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read()[1:])
offset, = struct.unpack_from("<I", data, 10)
width, height = struct.unpack_from("<ii", data, 18)
row = (width * 3 + 3) // 4 * 4
struct.pack_into("<i", data, 22, -height)
rows = [data[offset + i * row:offset + (i + 1) * row] for i in range(height)]
data[offset:offset + height * row] = b"".join(reversed(rows))
open(sys.argv[2], "wb").write(b"\x01" + data)
PY
