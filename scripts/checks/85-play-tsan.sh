#!/usr/bin/env bash
# The play command under the thread sanitizer: a short play on ALSA's null device with the
# editor open, a recording and the reverb tail, so the user-interface, audio and recording
# threads all run; any race report fails the stage. Reuses the sanitizer stage's tree.
set -euo pipefail
cd "$(dirname "$0")/../.."
tree=build-tsan
cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLRM_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_C_FLAGS="-fsanitize=thread" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
  -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$tree" --target lirandomere lirandomere-host
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
sox -n -r 44100 -c 2 -b 16 "$scratch/in.wav" synth 0.8 pluck C4
run=("$tree/lirandomere-host")
if setarch "$(uname -m)" -R true 2>/dev/null; then run=(setarch "$(uname -m)" -R "${run[@]}"); fi
env -u DISPLAY TSAN_OPTIONS="halt_on_error=1 abort_on_error=0 exitcode=66" timeout 120 \
  "${run[@]}" play "$scratch/in.wav" --device null --tail 0.5 --record "$scratch/take.wav" </dev/null
