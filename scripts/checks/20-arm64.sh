#!/usr/bin/env bash
# The engine on another processor: cross-built for 64-bit ARM (cmake/Aarch64Toolchain.cmake),
# where it runs its portable vector code, and its tests run under the user-mode emulator, the
# bit-exact comparison with the reference model soaked over a few more runs than everyday.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-arm64 -G Ninja -DLRM_ENGINE_ONLY=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/Aarch64Toolchain.cmake >/dev/null
cmake --build build-arm64
# Under the emulator only the portable table may run: the x86 variants' tests say skipped.
report=$(qemu-aarch64 -L /usr/aarch64-linux-gnu build-arm64/engine_tests \
  --gtest_filter='KernelVariants/*.ShortLinesMatchTheModel')
for variant in avx512 avx2 sse2; do
  grep -q "does not run the \"$variant\" kernels" <<<"$report" ||
    { echo "the ARM build offers the x86 variant $variant" >&2; exit 1; }
done
(cd build-arm64 && LRM_REFERENCE_RUNS=80 ctest --output-on-failure -j"$(nproc)" | grep -v '(Skipped)$')
