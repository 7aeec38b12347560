// The x86-64 tables: "sse2" at 4 lanes for every such processor, "avx2" at 8 lanes in AVX2's
// encoding, whose three-operand form also spares the serial chains their register copies.
#if defined(__x86_64__)

#define LRM_LANE_MASKS_SSE2
#include "engine/kernels/LaneKernels.h"

LRM_KERNEL_TABLE(sse2, "sse2", 4, )
LRM_KERNEL_TABLE(avx2, "avx2", 8, __attribute__((target("avx2"))))

#endif
