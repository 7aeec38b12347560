#!/usr/bin/env bash
# First run on a fresh clone: installs what the build needs, builds, and renders the demo
# (a built-in test signal through several factory programs) into demo-out/ or the folder given.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
out="${1:-$PWD/demo-out}"
build/lirandomere-host demo "$out"
