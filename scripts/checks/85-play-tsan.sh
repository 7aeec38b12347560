#!/usr/bin/env bash
# The play command under the thread sanitizer: a short play on ALSA's null device with the
# editor open, a recording and the reverb tail, so the user-interface, audio and recording
# threads all run; any race report fails the stage. Reuses the sanitizer stage's tree.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/checks/lib/tsan-tree.sh
cmake --build "$tree" --target lirandomere lirandomere-host
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
sox -n -r 44100 -c 2 -b 16 "$scratch/in.wav" synth 0.8 pluck C4
env -u DISPLAY TSAN_OPTIONS="halt_on_error=1 abort_on_error=0 exitcode=66" timeout 120 \
  "${norandom[@]}" "$tree/lirandomere-host" play "$scratch/in.wav" --device null --tail 0.5 --record "$scratch/take.wav" </dev/null
