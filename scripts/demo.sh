#!/usr/bin/env bash
# First run on a fresh clone: installs what the build needs, builds, and renders the demo
# (a built-in test signal through several factory programs) into demo-out/ or the folder given.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Only what the demo runs: the plug-in, the platform library and the host program.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target lirandomere platform lirandomere-host
out="${1:-$PWD/demo-out}"
build/lirandomere-host demo "$out"
