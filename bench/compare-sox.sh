#!/usr/bin/env bash
# Our host program against sox on the same 60 s stereo 32-bit float WAV of white noise, in the
# same run: for each tool the effect and the tool's plain copy (sox without an effect; our
# render with --dry-run), alternating, ROUNDS times. Prints each tool's net cost per frame
# (effect minus plain copy, the median over the rounds) and the ratio ours/sox, for
#   (a) program Standard (filters and gate off)      against sox reverb
#   (b) Standard with HPF ~100 Hz, LPF ~10 kHz, Gate  against sox highpass 100 lowpass 10000 reverb
# sox has no gate to match ours, so (b) is ours with its gate against sox without one.
# Usage: bench/compare-sox.sh         ROUNDS (default 5) from the environment.
set -euo pipefail
source "$(dirname "$0")/common.sh"
rounds=${ROUNDS:-5}
seconds=60
rate=44100
frames=$((seconds * rate))

command -v sox >/dev/null || { echo "sox is not installed (scripts/install-deps.sh)" >&2; exit 1; }
bench_make lirandomere lirandomere-host
host=$bench_build/lirandomere-host
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
in=$work/noise.wav
sox -q -n -r "$rate" -c 2 -b 32 -e floating-point "$in" synth "$seconds" whitenoise vol 0.5

# The same normalized values the plug-in benchmark writes (bench/BenchProgram.h).
ours_a=(--program Standard)
ours_b=(--program Standard --set HPF=@0.26 --set LPF=@0.87 --set Gate=1)
declare -A command
command[ours_a]="\"$host\" render \"$in\" \"$work/out.wav\" ${ours_a[*]} --tail 0 --bits float --quiet"
command[ours_b]="\"$host\" render \"$in\" \"$work/out.wav\" ${ours_b[*]} --tail 0 --bits float --quiet"
command[ours_copy]="\"$host\" render \"$in\" \"$work/out.wav\" ${ours_a[*]} --tail 0 --bits float --quiet --dry-run"
command[sox_a]="sox -q \"$in\" \"$work/out.wav\" reverb"
command[sox_b]="sox -q \"$in\" \"$work/out.wav\" highpass 100 lowpass 10000 reverb"
command[sox_copy]="sox -q \"$in\" \"$work/out.wav\""
order=(ours_a sox_a ours_copy sox_copy ours_b sox_b)

# CPU seconds (user + system) of one run, from bash's own timer (millisecond resolution).
# CPU time rather than wall time, so that other load on the machine does not count; both
# tools process on one thread.
cpu() {
  local TIMEFORMAT='%3U %3S' t
  { t=$( { time eval "$1" >/dev/null 2>"$work/err"; } 2>&1 ); } || {
    cat "$work/err" >&2; echo "failed: $1" >&2; return 1; }
  awk '{ print $1 + $2 }' <<<"$t"
}

# One run of each first, untimed, so the files are in the page cache and every tool is loaded.
for key in "${order[@]}"; do cpu "${command[$key]}" >/dev/null; done
for ((r = 0; r < rounds; ++r)); do
  # Every other round runs the list backwards, so that drift over the run favours no tool.
  keys=("${order[@]}")
  if ((r % 2)); then keys=(); for ((i = ${#order[@]} - 1; i >= 0; --i)); do keys+=("${order[i]}"); done; fi
  declare -A t=()
  for key in "${keys[@]}"; do t[$key]=$(cpu "${command[$key]}"); done
  for v in a b; do
    echo "${t[ours_$v]} ${t[ours_copy]}" | awk '{ print $1 - $2 }' >>"$work/net_ours_$v"
    echo "${t[sox_$v]} ${t[sox_copy]}" | awk '{ print $1 - $2 }' >>"$work/net_sox_$v"
  done
  echo "${t[ours_copy]}" >>"$work/copy_ours"
  echo "${t[sox_copy]}" >>"$work/copy_sox"
done

echo "60 s stereo float WAV at 44.1 kHz, $rounds rounds; plain copy: ours $(median <"$work/copy_ours") s," \
  "sox $(median <"$work/copy_sox") s (median CPU time)"
echo
echo "| case | ours ns/frame (net) | sox ns/frame (net) | ours / sox |"
echo "|---|---:|---:|---:|"
for v in a b; do
  ours=$(median <"$work/net_ours_$v")
  theirs=$(median <"$work/net_sox_$v")
  label=$([ "$v" = a ] && echo "(a) Standard / reverb" || echo "(b) filters+gate / highpass lowpass reverb")
  awk -v l="$label" -v o="$ours" -v s="$theirs" -v n="$frames" 'BEGIN {
    printf "| %s | %.1f | %.1f | %s |\n", l, o * 1e9 / n, s * 1e9 / n, (s > 0 ? sprintf("%.2f", o / s) : "n/a") }'
done
