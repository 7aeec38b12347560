#!/usr/bin/env bash
# The host interface built and tested for the 32-bit target, where the descriptor has its
# published 144-byte layout.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-m32 -G Ninja -DLRM_INTERFACE_ONLY=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 >/dev/null
cmake --build build-m32
(cd build-m32 && ctest --output-on-failure -j"$(nproc)")
