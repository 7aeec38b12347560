#!/usr/bin/env bash
# The engine as a user's Debug build makes it: at -O0 only what is forced is inlined, so a
# wide vector handed between functions of different processor targets (which pass it in
# different calling conventions) crashes or garbles a kernel table here and nowhere else.
# First the kernel objects are searched for calls taking or returning 32- or 64-byte vectors,
# which finds such a crossing on machines without AVX-512 too; then the engine's suites run
# on every table the machine offers.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-debug -G Ninja -DLRM_ENGINE_ONLY=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-debug --target engine_tests
crossings=$(for object in build-debug/engine/CMakeFiles/lrm_engine.dir/kernels/Kernels*.cpp.o; do
  objdump -dr -C "$object" | grep -E 'R_X86_64_PLT32|R_X86_64_PC32' |
    { grep -E '__vector\((8|16)\)' || true; } | sed "s|^.*R_X86_64_[A-Z0-9]* *|$(basename "$object"): |; s|-0x4$||"
done | sort -u)
if [ -n "$crossings" ]; then
  echo "kernel code calls out of line with wide vectors (make the helper always inline):" >&2
  echo "$crossings" >&2
  exit 1
fi
(cd build-debug && ctest --output-on-failure -j"$(nproc)" | grep -v '(Skipped)$')
