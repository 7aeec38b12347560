#!/usr/bin/env bash
# Instructions per call of each editor case of lrm-bench-editor, counted by callgrind (the
# same on every run of the same build, unlike the times), with the block transfers and window
# pixels per call the benchmark itself counts. Prints a markdown table.
# Usage: bench/editor-instructions.sh        CALLS (default 20; the drag runs CALLS / 10 times).
set -euo pipefail
source "$(dirname "$0")/common.sh"
calls=${CALLS:-20}

command -v valgrind >/dev/null || { echo "valgrind is not installed (scripts/install-deps.sh)" >&2; exit 1; }
bench_make lirandomere lrm-bench-editor
bench=$bench_build/lrm-bench-editor
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "| editor case | instructions per call |"
echo "|---|---:|"
for name in full-repaint one-fader idle-unchanged drag-2s; do
  n=$calls
  [ "$name" = drag-2s ] && n=$(( calls / 10 > 0 ? calls / 10 : 1 ))
  report=$(valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$work/out" \
    "$bench" --count="$name:$n" 2>/dev/null)
  counted=$(sed -n 's/.*calls=\([0-9]*\).*/\1/p' <<<"$report")
  ir=$(awk '/^summary:/ { print $2 }' "$work/out")
  [ -n "$counted" ] && [ -n "$ir" ] || { echo "no count for $name" >&2; exit 1; }
  awk -v c="$name" -v ir="$ir" -v n="$counted" 'BEGIN { printf "| %s | %.0f |\n", c, ir / n }'
done
