#!/usr/bin/env bash
# Builds the effect's concurrency test and the editor's suite (parameter values arriving from
# another thread while the editor paints) under the thread sanitizer in their own tree and runs
# them: any race report or crash fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
tree=build-tsan
cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLRM_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_C_FLAGS="-fsanitize=thread" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
  -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$tree" --target effect_stress_tests editor_tests
# Without address randomisation the sanitizer finds its shadow memory on any kernel.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then norandom=(setarch "$(uname -m)" -R); fi
export TSAN_OPTIONS="halt_on_error=1 abort_on_error=0 exitcode=66 second_deadlock_stack=1"
for suite in effect_stress_tests editor_tests; do
  "${norandom[@]}" "$tree/$suite"
done
