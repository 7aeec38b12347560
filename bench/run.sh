#!/usr/bin/env bash
# Every performance measurement in one command: builds the Release bench build, runs the
# plug-in, engine and editor benchmarks, the instruction counts and the comparison with sox, and
# prints the summary as markdown (also kept in <build>/bench-results/summary.md).
# Progress and the benchmarks' own output go to standard error, the summary to standard output.
# The side-by-side with other reverbs installs packages and takes longer: bench/compare-peers.sh.
# Usage: bench/run.sh
#   LRM_BENCH_BUILD  build folder (default build-bench/, configured as Release)
#   REPETITIONS      repetitions of each benchmark, the median is shown (default 5)
#   ROUNDS           alternating rounds of the sox comparison (default 5)
set -euo pipefail
here=$(dirname "$0")
source "$here/common.sh"
repetitions=${REPETITIONS:-5}
results=$bench_build/bench-results
mkdir -p "$results"
# Other work on the machine still shares caches and memory bandwidth even though CPU time is
# what is counted; the summary states the load so that a reader can judge.
load_before=$(cut -d ' ' -f 1 /proc/loadavg)

echo "== building (Release) in $bench_build" >&2
bench_make lirandomere lirandomere-host lrm-bench-plugin lrm-bench-engine lrm-count-driver lrm-bench-editor \
  lrm-bench-live

repeat=(--benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true)
for group in plugin instance; do
  echo "== $group benchmarks" >&2
  "$bench_build/lrm-bench-plugin" "${repeat[@]}" --benchmark_filter="^$group/" \
    --markdown="$results/$group.md" >&2
done
for group in engine tail memory; do
  echo "== $group benchmarks" >&2
  "$bench_build/lrm-bench-engine" "${repeat[@]}" --benchmark_filter="^$group/" \
    --markdown="$results/$group.md" >&2
done
echo "== editor benchmarks" >&2
"$bench_build/lrm-bench-editor" "${repeat[@]}" --markdown="$results/editor.md" >&2
echo "== play's live window on Xvfb" >&2
"$bench_build/lrm-bench-live" >"$results/live.md"
echo "== instruction counts (callgrind)" >&2
"$here/instructions.sh" >"$results/instructions.md"
"$here/editor-instructions.sh" >"$results/editor-instructions.md"
echo "== comparison with sox" >&2
"$here/compare-sox.sh" >"$results/sox.md"

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
compiler=$(c++ --version | head -n 1)
commit=$(git -C "$bench_root" rev-parse --short HEAD 2>/dev/null || echo unknown)
load_after=$(cut -d ' ' -f 1 /proc/loadavg)
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$bench_build/CMakeCache.txt")
{
  echo "Measured $(date -u +%Y-%m-%d) on ${cpu:-an unknown CPU} ($(nproc) cores), $compiler, ${build_type:-default build},"
  echo "commit $commit. Input: white noise, peak 0.5. (a) = program \"Standard\" (filters and gate"
  echo "off); (b) = \"Standard\" with HPF 0.26 (~100 Hz), LPF 0.87 (~10 kHz) and Gate 1 written as"
  echo "parameters. ns_per_frame counts one frame of all channels; x_realtime is seconds of audio"
  echo "per second of processing. Times are the processing thread's CPU time, the median of"
  echo "$repetitions repetitions; load average $load_before before the run, $load_after after."
  echo
  echo "### The plug-in through processReplace (block and rate as named)"
  echo
  cat "$results/plugin.md"
  echo "### The engine's processBlock alone"
  echo
  cat "$results/engine.md"
  echo "### Instructions per stereo frame (callgrind; repeatable)"
  echo
  cat "$results/instructions.md"
  echo
  echo "### A tail decaying into silence against noise"
  echo
  echo "tail: 0-20 s after the noise stops; late tail: 20-60 s, where a tail that is not flushed"
  echo "would compute on subnormal numbers. A ratio above 1 means silence costs more than noise."
  echo
  cat "$results/tail.md"
  echo "### Delay memory per instance (stereo; bytes of every comb, all-pass and pre-delay line)"
  echo
  cat "$results/memory.md"
  echo "### Heap of one whole plug-in instance, switched on (stereo, block 512)"
  echo
  cat "$results/instance.md"
  echo "### The editor on the headless desktop (CPU time per call; block transfers and window"
  echo "pixels per call; the window area they covered)"
  echo
  cat "$results/editor.md"
  cat "$results/editor-instructions.md"
  echo
  echo "### play's live window on a private Xvfb (the reverb's panel, input through XTEST; the"
  echo "requests are those of play's connection, counted with the RECORD extension)"
  echo
  cat "$results/live.md"
  echo
  echo "### Against sox (whole files through each tool's command line)"
  echo
  cat "$results/sox.md"
} | tee "$results/summary.md"
