#!/usr/bin/env bash
# The benchmarks still build and run: each binary once for the shortest time, the instruction
# count on a few blocks. No verdict on speed; a benchmark that fails (say the plug-in does not
# load) fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build
for bench in lrm-bench-plugin lrm-bench-engine; do
  [ -x "$build/$bench" ] || { echo "$build/$bench is missing (LRM_BUILD_BENCH off?)" >&2; exit 1; }
  "$build/$bench" --benchmark_min_time=0.001 >/dev/null
done
LRM_BENCH_BUILD=$PWD/$build FRAMES=4096 WARMUP=4096 bench/instructions.sh >/dev/null
echo "benchmarks ran"
