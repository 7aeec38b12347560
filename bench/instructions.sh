#!/usr/bin/env bash
# Instructions per stereo frame of the engine's processBlock, counted by callgrind: the same
# on every run of the same build, unlike timings. Builds lrm-count-driver (engine only) in
# the Release bench build, runs it for (a) and (b), on noise and on the exact silence at the end
# of a tail (which should cost no more), and prints a markdown table.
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

# count PROGRAM [--silence]: instructions per frame of one run.
count() {
  local out=$work/callgrind.out report counted ir
  # Collection is off until the driver switches it on around the measured loop.
  report=$(valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out" \
    "$driver" "${@:2}" "$1" "$frames" "$warmup" 2>/dev/null)
  counted=$(sed -n 's/.*frames=\([0-9]*\).*/\1/p' <<<"$report")
  ir=$(awk '/^summary:/ { print $2 }' "$out")
  [ -n "$counted" ] && [ -n "$ir" ] || { echo "no count for $*" >&2; exit 1; }
  sed -n 's/.*variant=\([a-z0-9]*\).*/\1/p' <<<"$report" >"$work/variant"
  awk -v ir="$ir" -v n="$counted" 'BEGIN { printf "%.1f", ir / n }'
}

echo "| engine program (stereo, 44.1 kHz, block 512) | instructions per stereo frame, noise | in silence after a tail |"
echo "|---|---:|---:|"
for program in plain filters+gate; do
  noisy=$(count "$program")
  silent=$(count "$program" --silence)
  echo "| $program | $noisy | $silent |"
done
echo
variant=$(cat "$work/variant" 2>/dev/null || true)
echo "Engine vector variant: ${variant:-unknown}"
