#!/usr/bin/env bash
# Instructions per frame of the engine's processBlock, counted by callgrind: the same on every
# run of the same build, unlike timings. Builds lrm-count-driver (engine only) in the Release
# bench build, runs it for (a) and (b) in stereo and (b) in mono, on each x86 variant of the
# engine's vector code that valgrind runs (not avx512: valgrind's processor has no AVX-512), on
# noise and on the exact silence at the end of a tail (which should cost no more), and prints a
# markdown table.
# Usage: bench/instructions.sh        FRAMES (default 88200) and WARMUP (88200) from the environment.
set -euo pipefail
source "$(dirname "$0")/common.sh"
frames=${FRAMES:-88200}
warmup=${WARMUP:-88200}

command -v valgrind >/dev/null || { echo "valgrind is not installed (scripts/install-deps.sh)" >&2; exit 1; }
bench_make lrm-count-driver
driver=$bench_build/lrm-count-driver
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# count PROGRAM [DRIVER OPTIONS...]: instructions per frame of one run.
count() {
  local out=$work/callgrind.out report counted ir
  # Collection is off until the driver switches it on around the measured loop.
  report=$(valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out" \
    "$driver" "${@:2}" "$1" "$frames" "$warmup" 2>/dev/null)
  counted=$(sed -n 's/.*frames=\([0-9]*\).*/\1/p' <<<"$report")
  ir=$(awk '/^summary:/ { print $2 }' "$out")
  [ -n "$counted" ] && [ -n "$ir" ] || { echo "no count for $*" >&2; exit 1; }
  awk -v ir="$ir" -v n="$counted" 'BEGIN { printf "%.1f", ir / n }'
}

echo "| engine program (44.1 kHz, block 512) | variant | channels | instructions per frame, noise | in silence after a tail |"
echo "|---|---|---|---:|---:|"
for variant in avx512 avx2 sse2; do
  "$driver" --variant="$variant" plain 1 0 >/dev/null 2>&1 || { echo "| (this processor does not run $variant) | $variant | | | |"; continue; }
  # valgrind's processor lacks AVX-512, so that variant runs here but cannot be counted.
  valgrind --tool=none -q "$driver" --variant="$variant" plain 1 0 >/dev/null 2>&1 ||
    { echo "| (valgrind does not run $variant: not counted) | $variant | | | |"; continue; }
  for case in "plain stereo" "filters+gate stereo" "filters+gate mono"; do
    read -r program layout <<<"$case"
    flags=(--variant="$variant")
    [ "$layout" = mono ] && flags+=(--mono)
    noisy=$(count "$program" "${flags[@]}")
    silent=$(count "$program" "${flags[@]}" --silence)
    echo "| $program | $variant | $layout | $noisy | $silent |"
  done
done
echo
echo "The engine's own choice on this processor: $("$driver" plain 1 0 | sed -n 's/.*variant=\([a-z0-9]*\).*/\1/p')"
