#!/usr/bin/env bash
# Instructions per stereo frame of the engine's processBlock, counted by callgrind: the same
# on every run of the same build, unlike timings. Builds lrm-count-driver (engine only) in
# the Release bench build, runs it for (a) and (b) and prints a markdown table.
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

echo "| engine program (stereo, 44.1 kHz, block 512) | instructions per stereo frame |"
echo "|---|---:|"
for program in plain filters+gate; do
  out=$work/callgrind.$program
  # Collection is off until the driver switches it on around the measured loop.
  report=$(valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out" \
    "$driver" "$program" "$frames" "$warmup" 2>/dev/null)
  counted=$(sed -n 's/.*frames=\([0-9]*\).*/\1/p' <<<"$report")
  ir=$(awk '/^summary:/ { print $2 }' "$out")
  [ -n "$counted" ] && [ -n "$ir" ] || { echo "no count for $program" >&2; exit 1; }
  awk -v p="$program" -v ir="$ir" -v n="$counted" 'BEGIN { printf "| %s | %.1f |\n", p, ir / n }'
  variant=$(sed -n 's/.*variant=\([a-z0-9]*\).*/\1/p' <<<"$report")
done
echo
echo "Engine vector variant: ${variant:-unknown}"
