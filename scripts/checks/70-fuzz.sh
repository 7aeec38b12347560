#!/usr/bin/env bash
# Fuzzes chunk loading, parameter writes and texts, BMP decoding, DrawTextA, the drop list and
# code-page conversion, and shortcut files, each for a bounded time from the seeds in
# tests/fuzz/corpus/. A crash, sanitizer report or failed check stops the stage; the input is
# left in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${LRM_FUZZ_SECONDS:-20}
seed=${LRM_FUZZ_SEED:-$(date +%s)}
echo "fuzz seed $seed, $seconds s per target (LRM_FUZZ_SEED=$seed replays the inputs)"

instrument="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
# One shared sanitizer runtime for the whole process: the platform library and the plug-in are
# shared objects linked with --no-undefined, and the fuzz targets load both.
link="-fsanitize=address,undefined -shared-libasan"
asanlib=$(clang -print-file-name=libclang_rt.asan-x86_64.so)
export LD_LIBRARY_PATH="$(dirname "$asanlib")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLRM_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$instrument" -DCMAKE_C_FLAGS="$instrument" \
  -DCMAKE_SHARED_LINKER_FLAGS="$link" -DCMAKE_MODULE_LINKER_FLAGS="$link" \
  -DCMAKE_EXE_LINKER_FLAGS="$link" >/dev/null
cmake --build build-fuzz --target lirandomere platform
cmake -S tests/fuzz -B build-fuzz/targets -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DLRM_PRODUCT_BUILD="$PWD/build-fuzz" >/dev/null
cmake --build build-fuzz/targets

mkdir -p build-fuzz/artifacts
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The targets fuzz side by side, each for the same time; each one's output is kept and shown
# when all have finished.
targets=(chunk parameter bmp drawtext drop shortcut)
pids=()
for target in "${targets[@]}"; do
  # New inputs go to a scratch copy; the kept seeds stay as they are.
  work="build-fuzz/corpus/$target"
  mkdir -p "$work"
  cp -f tests/fuzz/corpus/"$target"/* "$work"/
  # The fuzzing engine pulls in the C++ library ahead of the sanitizer runtime, which must
  # come first: it is preloaded.
  LD_PRELOAD="$asanlib" build-fuzz/targets/fuzz_"$target" "$work" -seed="$seed" -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=2048 -max_len=12000 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/artifacts/"$target"- >build-fuzz/"$target".log 2>&1 &
  pids+=($!)
done
failed=()
for i in "${!targets[@]}"; do
  wait "${pids[$i]}" || failed+=("fuzz_${targets[$i]}")
done
for target in "${targets[@]}"; do
  echo "-- fuzz_$target"
  tail -n 12 build-fuzz/"$target".log
done
[ ${#failed[@]} -eq 0 ] || { echo "failed: ${failed[*]}"; exit 1; }
