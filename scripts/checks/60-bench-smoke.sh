#!/usr/bin/env bash
# The benchmarks still build and run: each binary once for the shortest time, the instruction
# count on a few blocks, one round of the comparison with sox. No verdict on speed; a
# benchmark that fails (say the plug-in does not load) fails the stage, and its output is shown.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$PWD/build
log=$(mktemp)
trap 'rm -f "$log"' EXIT

quietly() {
  "$@" >"$log" 2>&1 || { cat "$log" >&2; echo "failed: $*" >&2; exit 1; }
}

for bench in lrm-bench-plugin lrm-bench-engine; do
  [ -x "$build/$bench" ] || { echo "$build/$bench is missing (LRM_BUILD_BENCH off?)" >&2; exit 1; }
  quietly "$build/$bench" --benchmark_min_time=0.001
done
quietly env LRM_BENCH_BUILD="$build" FRAMES=4096 WARMUP=4096 bench/instructions.sh
quietly env LRM_BENCH_BUILD="$build" ROUNDS=1 bench/compare-sox.sh
echo "benchmarks ran"
