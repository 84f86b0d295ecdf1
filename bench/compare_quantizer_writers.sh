#!/usr/bin/env bash
# Runs bench_quantizer_writers of this tree beside the same program built at
# an older commit, row by row in one run: for each row the older build, then
# this one, ROUNDS times over, and the medians side by side. The older tree
# is unpacked with `git archive` under build/compare-COMMIT and gets this
# tree's copy of the benchmark; its build is kept for the next run.
#
#   bench/compare_quantizer_writers.sh [COMMIT] [benchmark arguments...]
#
# COMMIT defaults to 4d4794e, the quantiser before its rework for full-HD
# pictures. Settings: ROUNDS (3), POOL (the job pool's size; default the
# processors), CPUS (a taskset list such as 0 or 0-5, to run on those
# processors alone; give POOL the same count). Extra arguments go to both
# programs, for example --benchmark_filter=Corvette.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
commit=${1:-4d4794e}
[ $# -gt 0 ] && shift
rounds=${ROUNDS:-3}

"$root/scripts/install-deps"
. "$root/bench/older_tree.sh"
build="$root/build/release"
build_quietly "$root" "$build" bench_quantizer_writers
after="$build/bench/bench_quantizer_writers"
older_tree "$root" "$commit" bench_quantizer_writers "platforms_all platform benchmark::benchmark" \
  bench_quantizer_writers.cpp BenchModes.h BenchPhoto.h
before="$program"

run() {  # program, row: prints "cpu wall" in milliseconds
  # The row's own filter comes last, so that it wins over one in the extra
  # arguments.
  local args=("$1" "${extra[@]}" "--benchmark_filter=^$2\$" --benchmark_format=csv)
  [ -n "${POOL:-}" ] && args+=("--pool=$POOL")
  [ -n "${CPUS:-}" ] && args=(taskset -c "$CPUS" "${args[@]}")
  "${args[@]}" 2>/dev/null | awk -F, 'NR > 1 && $1 != "" { print $4, $3; exit }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

extra=("$@")
printf '%-66s %21s %21s\n' "row (ms, median of $rounds)" "$hash cpu / wall" "this tree cpu / wall"
"$after" --benchmark_list_tests "${extra[@]}" | while IFS= read -r row; do
  : >"$place/b.txt"
  : >"$place/a.txt"
  for _ in $(seq "$rounds"); do
    run "$before" "$row" >>"$place/b.txt"
    run "$after" "$row" >>"$place/a.txt"
  done
  printf '%-66s %10.0f / %8.0f %10.0f / %8.0f\n' "${row%%/process_time*}" \
    "$(cut -d' ' -f1 "$place/b.txt" | median)" "$(cut -d' ' -f2 "$place/b.txt" | median)" \
    "$(cut -d' ' -f1 "$place/a.txt" | median)" "$(cut -d' ' -f2 "$place/a.txt" | median)"
done
