// The lane helpers every kernel body is written with: the compiler's generic vectors of 4 and
// 8 lanes, loads and stores, lane masks, the flush rule lane by lane and the turning of tiles.
// With LRM_LANE_MASKS_SSE2 defined before the first include, the test of a lane mask takes
// SSE2's mask extraction; without it, plain lane arithmetic that every processor runs.
//
// Everything here is always inlined into the tables' functions, so the ABI of passing 32-byte
// vectors without AVX never comes into play (engine/CMakeLists.txt silences the compiler's
// note about it). Every helper a kernel hands a vector to must be so too, standard ones
// included: at -O0 a template such as std::bit_cast is a function of its own, compiled for the
// default processor, and a 32- or 64-byte vector crossing from it into an AVX function arrives
// in another calling convention (scripts/checks/25-debug.sh looks for such functions). Loops over
// lanes, combs and tile rows carry an unroll pragma: unrolled, their arrays live in registers
// at every optimisation level, not only where -O3 would unroll them anyway.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(LRM_LANE_MASKS_SSE2)
#include <emmintrin.h>
#endif

namespace {

typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));
typedef float Float8 __attribute__((vector_size(32)));
typedef int32_t Int8 __attribute__((vector_size(32)));
typedef double Double2 __attribute__((vector_size(16)));
typedef int64_t Mask2 __attribute__((vector_size(16)));

template <int W> struct Lanes;
template <> struct Lanes<4> {
    using F = Float4;
    using I = Int4;
};
template <> struct Lanes<8> {
    using F = Float8;
    using I = Int8;
};

constexpr int32_t exponentBits = 0x7f800000;

// A vector's bits as another type of its size, for the kernels what std::bit_cast is elsewhere.
template <class To, class From> [[gnu::always_inline]] inline To bitsAs(From v) {
    static_assert(sizeof(To) == sizeof(From));
    return __builtin_bit_cast(To, v);
}

template <class F> [[gnu::always_inline]] inline F load(const float* p) {
    F v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class F> [[gnu::always_inline]] inline void store(float* p, F v) {
    std::memcpy(p, &v, sizeof v);
}

// Whether any lane of a comparison's result is set, and whether any bit of a vector is. The
// 8-lane forms fold onto 4 lanes.
#if defined(LRM_LANE_MASKS_SSE2)
[[gnu::always_inline]] inline bool anyLane(Int4 m) {
    return _mm_movemask_ps(bitsAs<__m128>(m)) != 0;
}

[[gnu::always_inline]] inline bool anyLane(Mask2 m) {
    return _mm_movemask_pd(bitsAs<__m128d>(m)) != 0;
}
#else
[[gnu::always_inline]] inline bool anyLane(Int4 m) { return ((m[0] | m[1]) | (m[2] | m[3])) != 0; }

[[gnu::always_inline]] inline bool anyLane(Mask2 m) { return (m[0] | m[1]) != 0; }
#endif

[[gnu::always_inline]] inline bool anyLane(Int8 m) {
    return anyLane(Int4(__builtin_shufflevector(m, m, 0, 1, 2, 3) |
                        __builtin_shufflevector(m, m, 4, 5, 6, 7)));
}

#if defined(LRM_LANE_MASKS_SSE2)
[[gnu::always_inline]] inline bool anyBits(Int4 v) {
    const __m128i zero = _mm_cmpeq_epi32(bitsAs<__m128i>(v), _mm_setzero_si128());
    return _mm_movemask_epi8(zero) != 0xffff;
}
#else
[[gnu::always_inline]] inline bool anyBits(Int4 v) { return anyLane(Int4(v != 0)); }
#endif

[[gnu::always_inline]] inline bool anyBits(Int8 v) {
    return anyBits(Int4(__builtin_shufflevector(v, v, 0, 1, 2, 3) |
                        __builtin_shufflevector(v, v, 4, 5, 6, 7)));
}

// A scalar's truth value, for the bodies that run one lane as a plain number.
[[gnu::always_inline]] inline bool anyLane(bool m) { return m; }

// The flush rule lane by lane: a zero exponent field (zero or subnormal) gives +0.0.
template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::F flushed(typename Lanes<W>::F v) {
    using I = typename Lanes<W>::I;
    const I bits = bitsAs<I>(v);
    const I keep = (bits & exponentBits) != 0;
    return bitsAs<typename Lanes<W>::F>(bits & keep);
}

// The absolute value lane by lane (the sign bit cleared).
template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::F magnitude(typename Lanes<W>::F v) {
    using I = typename Lanes<W>::I;
    return bitsAs<typename Lanes<W>::F>(bitsAs<I>(v) & 0x7fffffff);
}

[[gnu::always_inline]] inline float flushedOne(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & static_cast<uint32_t>(exponentBits)) != 0 ? v : 0.0f;
}

// Rows become columns: after the call m[j] holds element j of every former row. The
// shuffles are the processor's unpack and half-exchange patterns, nothing is computed.
[[gnu::always_inline]] inline void transpose(Float4 (&m)[4]) {
    const Float4 t0 = __builtin_shufflevector(m[0], m[1], 0, 4, 1, 5);
    const Float4 t1 = __builtin_shufflevector(m[0], m[1], 2, 6, 3, 7);
    const Float4 t2 = __builtin_shufflevector(m[2], m[3], 0, 4, 1, 5);
    const Float4 t3 = __builtin_shufflevector(m[2], m[3], 2, 6, 3, 7);
    m[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    m[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    m[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    m[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

[[gnu::always_inline]] inline void transpose(Float8 (&m)[8]) {
    Float8 t[8], s[8];
#pragma GCC unroll 8
    for (int r = 0; r < 8; r += 2) {
        t[r] = __builtin_shufflevector(m[r], m[r + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[r + 1] = __builtin_shufflevector(m[r], m[r + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
#pragma GCC unroll 8
    for (int r = 0; r < 8; r += 4) {
        s[r] = __builtin_shufflevector(t[r], t[r + 2], 0, 1, 8, 9, 4, 5, 12, 13);
        s[r + 1] = __builtin_shufflevector(t[r], t[r + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        s[r + 2] = __builtin_shufflevector(t[r + 1], t[r + 3], 0, 1, 8, 9, 4, 5, 12, 13);
        s[r + 3] = __builtin_shufflevector(t[r + 1], t[r + 3], 2, 3, 10, 11, 6, 7, 14, 15);
    }
#pragma GCC unroll 8
    for (int r = 0; r < 4; ++r) {
        m[r] = __builtin_shufflevector(s[r], s[r + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        m[r + 4] = __builtin_shufflevector(s[r], s[r + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

// Lambdas handed to the run loop below are inlined like the lane helpers.
#define LRM_INLINE_LAMBDA __attribute__((always_inline))

}  // namespace
