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
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target bench_quantizer_writers >/dev/null
after="$build/bench/bench_quantizer_writers"

# The older tree sits beside a link to the shared photos, where the
# benchmark looks for them.
hash=$(git -C "$root" rev-parse --short "$commit")
place="$root/build/compare-$hash"
src="$place/src"
if [ ! -d "$src" ]; then
  mkdir -p "$src"
  git -C "$root" archive "$hash" | tar -x -C "$src"
fi
ln -sfn "$(cd "$root/../shared" && pwd)" "$place/shared"
cp "$root/bench/bench_quantizer_writers.cpp" "$root/bench/BenchModes.h" "$root/bench/BenchPhoto.h" "$src/bench/"
if ! grep -q bench_quantizer_writers "$src/bench/CMakeLists.txt"; then
  # Its own main: out of the list of benchmarks linked with the library's.
  sed -i '/^file(GLOB _benches/a\
list(FILTER _benches EXCLUDE REGEX "bench_quantizer_writers\\\\.cpp$")\
add_executable(bench_quantizer_writers ${CMAKE_CURRENT_SOURCE_DIR}/bench_quantizer_writers.cpp)\
target_link_libraries(bench_quantizer_writers PRIVATE platforms_all platform benchmark::benchmark)\
target_compile_definitions(bench_quantizer_writers PRIVATE CV_SHARED_DATA_DIR="${PROJECT_SOURCE_DIR}/../shared/data")' \
    "$src/bench/CMakeLists.txt"
fi
cmake -S "$src" -B "$src/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCV_BUILD_TESTS=OFF >/dev/null
cmake --build "$src/build" -j "$(nproc)" --target bench_quantizer_writers >/dev/null
before="$src/build/bench/bench_quantizer_writers"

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
