#!/usr/bin/env bash
# Whole-process time of the command-line conversion: a folder of ten
# 1920 x 1080 BMPs (made from the shared sample photos) to GMX160 and to
# GMX640 with each mode's default options. Uses hyperfine when installed,
# else times three runs itself. Builds the release program first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data="$root/../shared/data"
"$root/scripts/run" >/dev/null 2>&1 || true   # builds; no mode word exits 2
exe="$root/build/release/app/chromavert"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
photos=("$data"/*.png)
for i in $(seq 0 9); do
  pngtopnm "${photos[$((i % ${#photos[@]}))]}" 2>/dev/null | pamscale -xsize 1920 -ysize 1080 |
    ppmtobmp >"$folder/photo$i.bmp" 2>/dev/null
done
for mode in GMX160 GMX640; do
  if command -v hyperfine >/dev/null; then
    hyperfine --warmup 1 --runs 5 "$exe $mode $folder"
  else
    for run in 1 2 3; do
      start=$(date +%s.%N)
      "$exe" "$mode" "$folder" >/dev/null
      end=$(date +%s.%N)
      awk -v a="$start" -v b="$end" -v m="$mode" -v r="$run" 'BEGIN { printf "%s run %s: %.2f s\n", m, r, b - a }'
    done
  fi
done
