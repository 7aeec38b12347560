#!/usr/bin/env bash
# How the cost grows with the work, as a markdown summary on standard output:
#   - per-frame CPU time with 1, 8 and 64 instances processed in turn on one thread, and one
#     instance at 44.1, 96 and 192 kHz with the CPU time per second of audio and the heap each
#     instance holds (lrm-bench-scale);
#   - `render --jobs N` against N separate render processes under GNU parallel, files per
#     minute for N from 1 to the machine's cores, on the same set of files. Wall time, the
#     median of ROUNDS alternating rounds (every other round in reverse order).
# Installs GNU parallel when it is missing (apt-get: run as root, after apt-get update).
# Usage: bench/scale.sh   FILES (default 32), FILE_SECONDS (default 60), ROUNDS (default 3),
#                         REPETITIONS (default 5), JOBS ("1 2 4 ..." default: powers of two
#                         up to the cores, and the cores)
set -euo pipefail
source "$(dirname "$0")/common.sh"
files=${FILES:-32}
file_seconds=${FILE_SECONDS:-60}
rounds=${ROUNDS:-3}
repetitions=${REPETITIONS:-5}
cores=$(nproc)
if [ -n "${JOBS:-}" ]; then
  read -r -a jobs <<<"$JOBS"
else
  jobs=()
  for ((n = 1; n < cores; n *= 2)); do jobs+=("$n"); done
  jobs+=("$cores")
fi

command -v sox >/dev/null || { echo "sox is not installed (scripts/install-deps.sh)" >&2; exit 1; }
if ! command -v parallel >/dev/null; then
  echo "== installing parallel" >&2
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends parallel >&2
fi

bench_make lirandomere lirandomere-host lrm-bench-scale
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== instances and rates" >&2
"$bench_build/lrm-bench-scale" --benchmark_repetitions="$repetitions" \
  --benchmark_report_aggregates_only=true --markdown="$work/scale.md" >&2

echo "== $files files of $file_seconds s of stereo noise" >&2
mkdir -p "$work/in"
for ((i = 0; i < files; i++)); do
  sox -n -r 44100 -c 2 -b 16 "$work/in/take$i.wav" synth "$file_seconds" whitenoise vol 0.25
done
host=$bench_build/lirandomere-host
inputs=("$work"/in/*.wav)

# seconds of wall time for one way of rendering every input with n at a time
wall() { # how n
  local how=$1 n=$2 start end
  rm -rf "$work/out"
  mkdir -p "$work/out"
  start=$(date +%s.%N)
  if [ "$how" = jobs ]; then
    "$host" render -q "${inputs[@]}" --output-dir "$work/out" --jobs "$n" --program Standard
  else
    parallel -j "$n" "$host" render -q {} "$work/out/{/}" --program Standard ::: "${inputs[@]}"
  fi
  end=$(date +%s.%N)
  [ "$(ls "$work/out" | wc -l)" -eq "$files" ] || { echo "$how $n: not every file was written" >&2; exit 1; }
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }' 
}

{
  echo "| N | render --jobs N, files per minute | GNU parallel -j N, files per minute | jobs / parallel |"
  echo "|---:|---:|---:|---:|"
} >"$work/jobs.md"
for n in "${jobs[@]}"; do
  echo "== N = $n" >&2
  : >"$work/a" ; : >"$work/b"
  for ((r = 0; r < rounds; r++)); do
    if ((r % 2 == 0)); then
      wall jobs "$n" >>"$work/a"; wall parallel "$n" >>"$work/b"
    else
      wall parallel "$n" >>"$work/b"; wall jobs "$n" >>"$work/a"
    fi
  done
  a=$(median <"$work/a")
  b=$(median <"$work/b")
  awk -v n="$n" -v f="$files" -v a="$a" -v b="$b" \
    'BEGIN { printf "| %d | %.0f | %.0f | %.2f |\n", n, f * 60 / a, f * 60 / b, b / a }' \
    >>"$work/jobs.md"
done

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "Measured $(date -u +%Y-%m-%d) on ${cpu:-an unknown CPU} ($cores cores), load average"
echo "$(cut -d ' ' -f 1 /proc/loadavg) at the end. Program \"Standard\", stereo white noise (peak 0.5 in the benchmarks, 0.25 in the files),"
echo "block 512. ns_per_frame is per frame of one instance (CPU time of the processing thread);"
echo "heap_bytes is what one more switched-on instance holds."
echo
cat "$work/scale.md"
echo "### Batch rendering: $files files of $file_seconds s (44.1 kHz stereo), wall time, median of $rounds rounds"
echo
cat "$work/jobs.md"
