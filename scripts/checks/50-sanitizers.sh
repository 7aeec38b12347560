#!/usr/bin/env bash
# The memory and undefined-behaviour sanitizers over every test suite and a quick validator
# run; the thread sanitizer over the validator's thread check; valgrind over a quick validator
# run of the normal build. Any report fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(nproc)

# Without address randomisation the sanitizers find their shadow memory on any kernel.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then norandom=(setarch "$(uname -m)" -R); fi

echo "-- address and undefined-behaviour sanitizers"
asan="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLRM_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$asan" -DCMAKE_C_FLAGS="$asan" \
  -DCMAKE_EXE_LINKER_FLAGS="$asan" -DCMAKE_SHARED_LINKER_FLAGS="$asan" \
  -DCMAKE_MODULE_LINKER_FLAGS="$asan" >/dev/null
cmake --build build-asan
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd build-asan && "${norandom[@]}" ctest --output-on-failure -j"$jobs")
"${norandom[@]}" build-asan/lirandomere-host validate --quick build-asan/lirandomere.so

echo "-- thread sanitizer: the validator's thread check"
# The same tree and settings as the effect's stress-test stage, so its build is reused.
tsan="-fsanitize=thread"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLRM_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$tsan" -DCMAKE_C_FLAGS="$tsan" \
  -DCMAKE_EXE_LINKER_FLAGS="$tsan" -DCMAKE_SHARED_LINKER_FLAGS="$tsan" \
  -DCMAKE_MODULE_LINKER_FLAGS="$tsan" >/dev/null
cmake --build build-tsan --target lirandomere lirandomere-host
TSAN_OPTIONS="halt_on_error=1 abort_on_error=0 exitcode=66 second_deadlock_stack=1" \
  "${norandom[@]}" build-tsan/lirandomere-host validate --only threads --time-limit 600 \
  build-tsan/lirandomere.so

echo "-- valgrind memcheck: a quick validator run"
# nouserintercept leaves the validator's own allocation counter in charge of the heap calls it
# makes, so its real-time check still counts while valgrind watches every access.
valgrind --quiet --error-exitcode=3 --leak-check=full --errors-for-leak-kinds=definite \
  --show-leak-kinds=definite --soname-synonyms=somalloc=nouserintercept \
  build/lirandomere-host validate --quick --time-limit 900 build/lirandomere.so
