#!/usr/bin/env bash
# The memory and undefined-behaviour sanitizers over every test suite and a quick validator
# run; the thread sanitizer over the validator's thread check; valgrind over a quick validator
# run of the normal build and over the LV2 panel opened and closed 200 times in our UI host. Each part runs even when an earlier one failed; any report fails the
# stage, which names the parts that failed.
set -uo pipefail
cd "$(dirname "$0")/../.."
jobs=$(nproc)
failed=()

# Without address randomisation the sanitizers find their shadow memory on any kernel.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then norandom=(setarch "$(uname -m)" -R); fi

configure() { # tree, flags
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLRM_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$2" -DCMAKE_C_FLAGS="$2" -DCMAKE_EXE_LINKER_FLAGS="$2" \
    -DCMAKE_SHARED_LINKER_FLAGS="$2" -DCMAKE_MODULE_LINKER_FLAGS="$2" >/dev/null
}

echo "-- address and undefined-behaviour sanitizers"
if configure build-asan "-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" &&
   cmake --build build-asan; then
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  (cd build-asan && "${norandom[@]}" ctest --output-on-failure -j"$jobs") || failed+=("asan tests")
  "${norandom[@]}" build-asan/lirandomere-host validate --quick build-asan/lirandomere.so ||
    failed+=("asan validate")
else
  failed+=("asan build")
fi

echo "-- thread sanitizer: the validator's thread and editor checks"
# The same tree and settings as the effect's stress-test stage, so its build is reused.
if configure build-tsan "-fsanitize=thread" &&
   cmake --build build-tsan --target lirandomere lirandomere-host; then
  TSAN_OPTIONS="halt_on_error=1 abort_on_error=0 exitcode=66 second_deadlock_stack=1" \
    "${norandom[@]}" build-tsan/lirandomere-host validate --only threads --time-limit 600 \
    build-tsan/lirandomere.so || failed+=("tsan threads")
  # The editor opened and closed in a host window while another thread processes and automates.
  TSAN_OPTIONS="halt_on_error=1 abort_on_error=0 exitcode=66 second_deadlock_stack=1" \
    "${norandom[@]}" build-tsan/lirandomere-host validate --only editor --quick --time-limit 600 \
    build-tsan/lirandomere.so || failed+=("tsan editor")
else
  failed+=("tsan build")
fi

echo "-- valgrind memcheck: a quick validator run"
# Fair scheduling lets the thread check's threads take turns. nouserintercept leaves the
# validator's own allocation counter in charge of the heap calls it makes, so its real-time
# check still counts while valgrind watches every access.
valgrind --quiet --fair-sched=yes --error-exitcode=3 --leak-check=full \
  --errors-for-leak-kinds=definite --show-leak-kinds=definite \
  --soname-synonyms=somalloc=nouserintercept \
  build/lirandomere-host validate --quick --time-limit 900 build/lirandomere.so ||
  failed+=("valgrind")

echo "-- valgrind memcheck: the LV2 panel opened and closed 200 times"
# The suite starts its own X server (not traced); the module, its platform copy and the panel
# are what is watched.
if cmake --build build --target lv2ui_panel_tests lirandomere_lv2ui; then
  valgrind --quiet --error-exitcode=3 --leak-check=full --errors-for-leak-kinds=definite \
    --show-leak-kinds=definite build/lv2ui_panel_tests \
    --gtest_filter='PanelUi.OpensAndClosesTwoHundredTimes*:PanelUi.ClosedMidDrag*' ||
    failed+=("valgrind lv2 panel")
else
  failed+=("lv2 panel build")
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "sanitizer stage failed: ${failed[*]}"
  exit 1
fi
