# Sourced by the scripts that compare this tree's benchmark programs with an
# older commit's.
#
#   older_tree ROOT COMMIT PROGRAM LIBRARIES FILE...
#
# Unpacks COMMIT with `git archive` under ROOT/build/compare-COMMIT (kept
# for the next run) beside a link to the shared photos, where the programs
# look for them; copies this tree's bench FILEs in (PROGRAM.cpp and what it
# includes); where the older bench/CMakeLists.txt lacks PROGRAM, adds it as
# a program with its own main linked with LIBRARIES; builds it quietly (on a
# failure the build's own output tells why). Sets hash (the short commit),
# place and src (the unpacked tree), and program (the built file).
older_tree() {
  local root=$1 commit=$2 name=$3 libraries=$4
  shift 4
  hash=$(git -C "$root" rev-parse --short "$commit")
  place="$root/build/compare-$hash"
  src="$place/src"
  if [ ! -d "$src" ]; then
    mkdir -p "$src"
    git -C "$root" archive "$hash" | tar -x -C "$src"
  fi
  ln -sfn "$(cd "$root/../shared" && pwd)" "$place/shared"
  local file
  for file in "$@"; do cp "$root/bench/$file" "$src/bench/"; done
  if ! grep -q "$name" "$src/bench/CMakeLists.txt"; then
    # Out of the list of benchmarks linked with the library's main.
    sed -i "/^file(GLOB _benches/a\\
list(FILTER _benches EXCLUDE REGEX \"$name\\\\\\\\.cpp\$\")\\
add_executable($name \${CMAKE_CURRENT_SOURCE_DIR}/$name.cpp)\\
target_link_libraries($name PRIVATE $libraries)\\
target_compile_definitions($name PRIVATE CV_SHARED_DATA_DIR=\"\${PROJECT_SOURCE_DIR}/../shared/data\")" \
      "$src/bench/CMakeLists.txt"
  fi
  build_quietly "$src" "$src/build" "$name"
  program="$src/build/bench/$name"
}

# Release build of the target in a tree, its output shown only on a failure.
#   build_quietly SOURCE BUILD TARGET
build_quietly() {
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCV_BUILD_TESTS=OFF >/dev/null
  if ! cmake --build "$2" -j "$(nproc)" --target "$3" >"$2/$3.log" 2>&1; then
    cat "$2/$3.log" >&2
    exit 1
  fi
}
