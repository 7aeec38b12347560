# Shared by the bench scripts (sourced, not run): where the Release build lives and how to
# bring its targets up to date.
# LRM_BENCH_BUILD: the build folder, default build-bench/ in the repository (Release, apart
# from the everyday build/ so that its build type stays as it is).
bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench_build=${LRM_BENCH_BUILD:-$bench_root/build-bench}

# bench_make TARGET...: configures the folder as Release when it has no build yet, then builds;
# the build's output is shown only when it fails.
bench_make() {
  local log
  log=$(mktemp)
  if { [ -f "$bench_build/build.ninja" ] ||
       cmake -S "$bench_root" -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
         -DLRM_BUILD_BENCH=ON; } >"$log" 2>&1 &&
     cmake --build "$bench_build" --target "$@" >>"$log" 2>&1; then
    rm -f "$log"
  else
    cat "$log" >&2
    rm -f "$log"
    echo "building $* in $bench_build failed" >&2
    return 1
  fi
}

# median: the median of the numbers on standard input, one a line.
median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) exit 1;
    if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
