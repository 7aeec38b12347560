#!/usr/bin/env bash
# Instructions per frame of the engine's processBlock, counted by callgrind: the same on every
# run of the same build, unlike timings. Builds lrm-count-driver (engine only) in the Release
# bench build, runs it for (a) and (b) in stereo and (b) in mono, on each x86 variant of the
# engine's vector code that valgrind runs (not avx512: valgrind's processor has no AVX-512),
# and prints two markdown tables: at block 512 on noise, on a tail
# ringing over silent input (3.5 s of silence after 0.5 s of noise) and on the exact silence
# at the end of a tail (neither should cost more than noise); then on noise at each block size
# of BLOCKS, with each one's ratio to block 512 (the call's cost before its first frame).
# Usage: bench/instructions.sh        FRAMES (default 88200), WARMUP (88200) and BLOCKS
#                                     ("32 64 512") from the environment.
set -euo pipefail
source "$(dirname "$0")/common.sh"
frames=${FRAMES:-88200}
warmup=${WARMUP:-88200}
read -r -a blocks <<<"${BLOCKS:-32 64 512}"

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

variants=()
for variant in avx512 avx2 sse2; do
  if ! "$driver" --variant="$variant" plain 1 0 >/dev/null 2>&1; then
    echo "(this processor does not run $variant)"
  elif ! valgrind --tool=none -q "$driver" --variant="$variant" plain 1 0 >/dev/null 2>&1; then
    echo "(valgrind does not run $variant: not counted)"
  else variants+=("$variant"); fi
done
cases=("plain stereo" "filters+gate stereo" "filters+gate mono")

# each_case ROW: ROW once per variant and case, with variant, program, layout and the driver's
# flags set.
each_case() {
  for variant in "${variants[@]}"; do
    for case in "${cases[@]}"; do
      read -r program layout <<<"$case"
      flags=(--variant="$variant")
      [ "$layout" = mono ] && flags+=(--mono)
      "$1"
    done
  done
}

state_row() {
  local noisy ringing silent
  noisy=$(count "$program" "${flags[@]}")
  ringing=$(count "$program" "${flags[@]}" --tail)
  silent=$(count "$program" "${flags[@]}" --silence)
  echo "| $program | $variant | $layout | $noisy | $ringing | $silent |"
}

block_row() {
  local row="| $program | $variant | $layout |" reference block
  local -A per=()
  for block in "${blocks[@]}"; do
    per[$block]=$(count "$program" "${flags[@]}" --block="$block")
    row+=" ${per[$block]} |"
  done
  reference=${per[512]:-$(count "$program" "${flags[@]}" --block=512)}
  for block in "${blocks[@]}"; do
    [ "$block" = 512 ] && continue
    row+=" $(awk -v a="${per[$block]}" -v b="$reference" 'BEGIN { printf "%.3f", a / b }') |"
  done
  echo "$row"
}

echo "| engine program (44.1 kHz, block 512) | variant | channels | instructions per frame, noise | tail over silent input | in silence after a tail |"
echo "|---|---|---|---:|---:|---:|"
each_case state_row
echo
header="| engine program (44.1 kHz, noise) | variant | channels |"
rule="|---|---|---|"
for block in "${blocks[@]}"; do header+=" block $block |"; rule+="---:|"; done
for block in "${blocks[@]}"; do
  [ "$block" = 512 ] && continue
  header+=" $block / 512 |"; rule+="---:|"
done
echo "$header"
echo "$rule"
each_case block_row
echo
echo "The engine's own choice on this processor: $("$driver" plain 1 0 | sed -n 's/.*variant=\([a-z0-9]*\).*/\1/p')"
