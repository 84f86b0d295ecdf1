#!/usr/bin/env bash
# A fresh process's first conversion in this tree beside the same program
# (bench/convert_once.cpp) built at older commits: for each mode, one
# process of each build in turn, ROUNDS times over, and the medians side by
# side: the whole process's minor page faults, peak resident memory and CPU
# time, and the conversion's own page faults and CPU time. The older trees
# are unpacked with `git archive` under build/compare-COMMIT and get this
# tree's copy of the program; their builds are kept for the next run.
#
#   bench/compare_first_conversion.sh [COMMIT...]
#
# COMMIT defaults to 4d4794e, the quantiser before its rework for speed.
# Settings: ROUNDS (5), CPUS (the taskset list the processes run on; 0 by
# default), POOL (the job pool's size; 1 by default), PHOTO (a photo of the
# shared data; astronaut.png by default), MODES (lines "platform|mode";
# by default five modes whose first run quantises a whole screen).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 0 ] && set -- 4d4794e
rounds=${ROUNDS:-5}
cpus=${CPUS:-0}
pool=${POOL:-1}
photo=${PHOTO:-astronaut.png}
modes=${MODES:-"IBM|VGA 640x480x4
IBM|EGA 320x200x4
Soyuz Neon|832x300x4
MSX|4 256x192x4
Amiga OCS|640x400x4 NTSC HiRes Laced"}

"$root/scripts/install-deps"
. "$root/bench/older_tree.sh"
build="$root/build/release"
build_quietly "$root" "$build" convert_once
names=()
programs=()
for commit in "$@"; do
  older_tree "$root" "$commit" convert_once "platforms_all platform" convert_once.cpp BenchModes.h
  names+=("$hash")
  programs+=("$program")
done
names+=("this tree")
programs+=("$build/bench/convert_once")

# Prints "process-faults peak-KiB process-CPU conversion-faults
# conversion-CPU" from "conversion: F faults, C CPU-s; process: F faults,
# C CPU-s, peak K KiB".
run() {
  taskset -c "$cpus" "$1" "$2" "$3" --pool="$pool" --photo="$photo" |
    awk '$1 == "conversion:" { print $7, $12, $9, $2, $4 }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
echo "Fresh process, pool $pool, processors $cpus, $photo; medians of $rounds runs"
printf '%-40s %-10s %8s %9s %7s %13s %11s\n' mode build faults "peak MiB" CPU-s "conv. faults" "conv. CPU-s"
while IFS='|' read -r platform mode; do
  [ -n "$platform" ] || continue
  for i in "${!programs[@]}"; do : >"$tmp/$i"; done
  for _ in $(seq "$rounds"); do
    for i in "${!programs[@]}"; do run "${programs[$i]}" "$platform" "$mode" >>"$tmp/$i"; done
  done
  for i in "${!programs[@]}"; do
    col() { cut -d' ' -f"$1" "$tmp/$i" | median; }
    printf '%-40s %-10s %8d %9.1f %7.3f %13d %11.3f\n' "$platform $mode" "${names[$i]}" "$(col 1)" \
      "$(col 2 | awk '{ print $1 / 1024 }')" "$(col 3)" "$(col 4)" "$(col 5)"
  done
done <<<"$modes"
