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
  --gtest_filter='KernelVariants/0.ShortLinesMatchTheModel')
grep -q 'does not run the "avx2" kernels' <<<"$report" ||
  { echo "the ARM build offers an x86 variant" >&2; exit 1; }
(cd build-arm64 && LRM_REFERENCE_RUNS=80 ctest --output-on-failure -j"$(nproc)" | grep -v '(Skipped)$')
