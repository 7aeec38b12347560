#!/usr/bin/env bash
# The engine as a user's Debug build makes it: at -O0 only what is forced is inlined, so a
# wide vector handed between functions of different processor targets (which pass it in
# different calling conventions) crashes or garbles a kernel table here and nowhere else.
# First the kernel objects must hold no function, of their own or called, that takes or
# returns a 32- or 64-byte vector: that finds a crossing on machines without AVX-512 too;
# then the engine's suites run on every table the machine offers.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-debug -G Ninja -DLRM_ENGINE_ONLY=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-debug --target engine_tests
crossings=$(for object in build-debug/engine/CMakeFiles/lrm_engine.dir/kernels/Kernels*.cpp.o; do
  nm -C "$object" | { grep -E '__vector\((8|16)\)' || true; } | sed "s|^ *[0-9a-f]* *[A-Za-z] |$(basename "$object"): |"
done)
if [ -n "$crossings" ]; then
  echo "kernel code has functions out of line with wide vectors (make them always inline):" >&2
  echo "$crossings" >&2
  exit 1
fi
(cd build-debug && ctest --output-on-failure -j"$(nproc)" | grep -v '(Skipped)$')
