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

for bench in lrm-bench-plugin lrm-bench-engine lrm-bench-editor lrm-bench-scale; do
  [ -x "$build/$bench" ] || { echo "$build/$bench is missing (LRM_BUILD_BENCH off?)" >&2; exit 1; }
  quietly "$build/$bench" --benchmark_min_time=0.001
done
[ -x "$build/lrm-bench-live" ] || { echo "$build/lrm-bench-live is missing" >&2; exit 1; }
quietly "$build/lrm-bench-live" --seconds 0.2 --trials 3
quietly env LRM_BENCH_BUILD="$build" FRAMES=4096 WARMUP=4096 bench/instructions.sh
quietly env LRM_BENCH_BUILD="$build" ROUNDS=1 bench/compare-sox.sh
# The host of bench/compare-peers.sh (the comparison itself is no part of the tests): ours
# through the binary interface and through the LV2 bundle, over one second of noise.
[ -x "$build/lrm-peer-host" ] || { echo "$build/lrm-peer-host is missing (lilv-0 not found?)" >&2; exit 1; }
peers=$(mktemp -d)
trap 'rm -f "$log"; rm -rf "$peers"' EXIT
sox -q -n -r 44100 -c 2 -b 32 -e floating-point -t raw "$peers/noise.f32" synth 1 whitenoise vol 0.5
quietly "$build/lrm-peer-host" module "$build/lirandomere.so" "$peers/noise.f32"
if [ -d "$build/lirandomere.lv2" ]; then
  mkdir "$peers/lv2" && ln -s "$build/lirandomere.lv2" "$peers/lv2/"
  quietly env LV2_PATH="$peers/lv2" "$build/lrm-peer-host" lv2 urn:hollowmar:lirandomere "$peers/noise.f32"
fi
echo "benchmarks ran"
