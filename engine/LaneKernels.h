// The bodies of every kernel of KernelTable, written once for any lane count on the
// compiler's generic vectors. Each table's source includes this file and wraps the bodies in
// its own functions (LRM_KERNEL_TABLE below), compiled for its processor: everything here is
// internal to that source. With LRM_LANE_MASKS_SSE2 defined first, the test of a lane mask
// takes SSE2's mask extraction; without it, plain lane arithmetic that every processor runs.
//
// The lane helpers are always inlined into the tables' functions, so the ABI of passing
// 32-byte vectors without AVX never comes into play (engine/CMakeLists.txt silences the
// compiler's note about it). Loops over lanes, combs and tile rows carry an unroll pragma:
// unrolled, their arrays live in registers at every optimisation level, not only where -O3
// would unroll them anyway.
#pragma once

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(LRM_LANE_MASKS_SSE2)
#include <emmintrin.h>
#endif

#include "engine/DelayLine.h"
#include "engine/Flush.h"
#include "engine/GateRamp.h"
#include "engine/KernelTable.h"
#include "engine/SampleSteps.h"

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
    return _mm_movemask_ps(std::bit_cast<__m128>(m)) != 0;
}

[[gnu::always_inline]] inline bool anyLane(Mask2 m) {
    return _mm_movemask_pd(std::bit_cast<__m128d>(m)) != 0;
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
    const __m128i zero = _mm_cmpeq_epi32(std::bit_cast<__m128i>(v), _mm_setzero_si128());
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
    const I bits = std::bit_cast<I>(v);
    const I keep = (bits & exponentBits) != 0;
    return std::bit_cast<typename Lanes<W>::F>(bits & keep);
}

// The absolute value lane by lane (the sign bit cleared).
template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::F magnitude(typename Lanes<W>::F v) {
    using I = typename Lanes<W>::I;
    return std::bit_cast<typename Lanes<W>::F>(std::bit_cast<I>(v) & 0x7fffffff);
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

// The first W samples of a line into its guard, or back.
template <int W> [[gnu::always_inline]] inline void copyTile(const float* from, float* to) {
    store(to, load<typename Lanes<W>::F>(from));
}

// A set of lines run side by side over n samples, in runs that end where the first of them
// wraps: run(rows, at, length) takes samples at .. at + length - 1 with each line's run
// starting at rows[k]. Where every line holds a tile more than the run, a run goes on to the
// end of the tile that holds the wrap: the lines that wrap inside it read and write their
// first samples through their guards (the run reaches none of a line's first W samples
// directly then), so only a piece's last samples are left to one-at-a-time ends. The cursors
// move on.
template <int W, int32_t N, class Run>
[[gnu::always_inline]] inline void eachRun(LineSet<N>& lines, int32_t n, Run run) {
    int32_t shortest = lines.length[0];
#pragma GCC unroll 8
    for (int32_t k = 1; k < N; ++k) shortest = std::min(shortest, lines.length[k]);
    for (int32_t done = 0; done < n;) {
        int32_t length = n - done;
#pragma GCC unroll 8
        for (int32_t k = 0; k < N; ++k)
            length = std::min(length, lines.length[k] - lines.cursor[k]);
        const int32_t tiled = (length + W - 1) & -W;
        if (tiled != length && tiled <= n - done && tiled + W <= shortest) {
            length = tiled;
#pragma GCC unroll 8
            for (int32_t k = 0; k < N; ++k)
                if (lines.cursor[k] + length > lines.length[k])
                    copyTile<W>(lines.base[k], lines.base[k] + lines.length[k]);
        }
        float* rows[N];
#pragma GCC unroll 8
        for (int32_t k = 0; k < N; ++k) rows[k] = lines.base[k] + lines.cursor[k];
        run(rows, done, length);
#pragma GCC unroll 8
        for (int32_t k = 0; k < N; ++k) {
            lines.cursor[k] += length;
            if (lines.cursor[k] >= lines.length[k]) {
                if (lines.cursor[k] > lines.length[k])
                    copyTile<W>(lines.base[k] + lines.length[k], lines.base[k]);
                lines.cursor[k] -= lines.length[k];
            }
        }
        done += length;
    }
}

// What the combs write into their lines is flushed there: a line never holds a zero exponent
// field other than +0.0, so the lines are read as they are. A flush changes nothing where no
// sum can be tiny: a sum of two numbers of 2^-103 or more (or zero) is a multiple of 2^-126,
// so zero or normal, and a sum with one term of 2^-102 or more is normal whatever the other.
// So a tile needs no flush when every input reaches 2^-102 (every write, store x feedback +
// input, is then normal) and every line sample read reaches 2^-102 / damp2 (every store,
// sample x damp2 + store x damp1, is then normal); both are known before the serial chain
// runs. Otherwise stores are watched against 2^-102 / feedback (their products then reach
// 2^-103), inputs against 2^-103.
constexpr float smallestExactInput = 0x1p-103f;
constexpr float smallestSureTerm = 0x1p-102f;

// The one-pole store of every comb is a serial chain through time, so the combs go side by
// side in lanes. Lines are read and written a tile of W samples at a time: W consecutive
// samples of each of W combs, turned so that one vector holds all combs at one instant.
// Every product and sum is the one-sample step's, in its order.
template <int W>
[[gnu::always_inline]] inline void combsBody(CombLanes& c, const float* pieceInput, float* pieceSum,
                                             int32_t frames) {
    using F = typename Lanes<W>::F;
    using I = typename Lanes<W>::I;
    constexpr int G = tuning::combCount / W;  // groups of W combs
    F d1[G], d2[G], feedback[G], store_[G], tinyStore[G];
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) {
        d1[g] = load<F>(c.damp1 + g * W);
        d2[g] = load<F>(c.damp2 + g * W);
        feedback[g] = load<F>(c.feedback + g * W);
        store_[g] = load<F>(c.store + g * W);
        tinyStore[g] = 0x1p-102f / feedback[g];
    }
    // The line samples' bound, the largest of the combs' (a damp2 of 0 makes it infinite: every
    // tile is then looked at closer).
    float sureRead = 0.0f;
    for (int k = 0; k < tuning::combCount; ++k)
        sureRead = std::max(sureRead, smallestSureTerm / std::fabs(c.damp2[k]));
    F sureReads;
#pragma GCC unroll 8
    for (int l = 0; l < W; ++l) sureReads[l] = sureRead;
    F rowFeedback[tuning::combCount];  // comb k's feedback in every lane
#pragma GCC unroll 8
    for (int k = 0; k < tuning::combCount; ++k) {
#pragma GCC unroll 8
        for (int l = 0; l < W; ++l) rowFeedback[k][l] = c.feedback[k];
    }

    eachRun<W>(c.lines, frames, [&](float* const* rows, int32_t at, int32_t n) LRM_INLINE_LAMBDA {
        const float* input = pieceInput + at;
        float* sum = pieceSum + at;
        int32_t t = 0;
        for (; t + W <= n; t += W) {
            F tile[G][W];
#pragma GCC unroll 8
            for (int k = 0; k < tuning::combCount; ++k) tile[k / W][k % W] = load<F>(rows[k] + t);
            F s = tile[0][0];
#pragma GCC unroll 8
            for (int k = 1; k < tuning::combCount; ++k) s = s + tile[k / W][k % W];
            store(sum + t, s);
            // The smallest magnitude read, in a tree beside the serial chain.
            F read[tuning::combCount];
#pragma GCC unroll 8
            for (int k = 0; k < tuning::combCount; ++k) read[k] = magnitude<W>(tile[k / W][k % W]);
#pragma GCC unroll 4
            for (int half = tuning::combCount / 2; half >= 1; half /= 2) {
#pragma GCC unroll 4
                for (int k = 0; k < half; ++k)
                    read[k] = read[k + half] < read[k] ? read[k + half] : read[k];
            }
#pragma GCC unroll 8
            for (int g = 0; g < G; ++g) transpose(tile[g]);
            // Only the store is serial; what goes back into the lines (store x feedback + input)
            // is computed after turning the stores back, one vector per comb for W instants.
            // The flushes are a rarely taken branch, off the serial chain: the chain runs on the
            // plain sums. Where an input or a sample read of the tile is small, the tile is
            // looked at closer (silence, all +0.0, is small too but needs no flush); if a store
            // is a subnormal, the tile runs again with the flush in the chain.
            F first[G];
#pragma GCC unroll 8
            for (int j = 0; j < W; ++j) {
#pragma GCC unroll 8
                for (int g = 0; g < G; ++g) {
                    if (j == 0) first[g] = store_[g];
                    store_[g] = step::combStore(tile[g][j], store_[g], d1[g], d2[g]);
                    tile[g][j] = store_[g];
                }
            }
            const F in = load<F>(input + t);
            const F inMagnitude = magnitude<W>(in);
            const I small = (inMagnitude < smallestSureTerm) | (read[0] < sureReads);
            bool exact = false, flushStores = false;
            if (__builtin_expect(anyLane(small), 0)) {
                F lowest[G];  // the smallest magnitude of each lane's stores
#pragma GCC unroll 8
                for (int g = 0; g < G; ++g) {
                    lowest[g] = magnitude<W>(tile[g][0]);
#pragma GCC unroll 8
                    for (int j = 1; j < W; ++j) {
                        const F m = magnitude<W>(tile[g][j]);
                        lowest[g] = m < lowest[g] ? m : lowest[g];
                    }
                }
                // Small only through values that are +0.0 is no reason to flush; in silence
                // every value is, and one test of all their bits says so.
                I seen[G];
                I seenAll = std::bit_cast<I>(in);
#pragma GCC unroll 8
                for (int g = 0; g < G; ++g) {
                    seen[g] = std::bit_cast<I>(tile[g][0]);
#pragma GCC unroll 8
                    for (int j = 1; j < W; ++j) seen[g] |= std::bit_cast<I>(tile[g][j]);
                    seenAll |= seen[g];
                }
                if (anyBits(seenAll)) {
                    I tiny = (std::bit_cast<I>(in) != 0) & (inMagnitude < smallestExactInput);
                    // Stores all of FLT_MIN or more (or all +0.0) are as the flush leaves them.
                    I subnormal{};
#pragma GCC unroll 8
                    for (int g = 0; g < G; ++g) {
                        const I nonzero = seen[g] != 0;
                        tiny |= (lowest[g] < tinyStore[g]) & nonzero;
                        subnormal |= (lowest[g] < FLT_MIN) & nonzero;
                    }
                    exact = anyLane(tiny);
                    flushStores = exact && anyLane(subnormal);
                }
                if (flushStores) {
#pragma GCC unroll 8
                    for (int g = 0; g < G; ++g) store_[g] = first[g];
#pragma GCC unroll 8
                    for (int k = 0; k < tuning::combCount; ++k)
                        tile[k / W][k % W] = load<F>(rows[k] + t);
#pragma GCC unroll 8
                    for (int g = 0; g < G; ++g) transpose(tile[g]);
#pragma GCC unroll 8
                    for (int j = 0; j < W; ++j) {
#pragma GCC unroll 8
                        for (int g = 0; g < G; ++g) {
                            store_[g] =
                                flushed<W>(step::combStore(tile[g][j], store_[g], d1[g], d2[g]));
                            tile[g][j] = store_[g];
                        }
                    }
                }
            }
#pragma GCC unroll 8
            for (int g = 0; g < G; ++g) transpose(tile[g]);
            if (!exact) {
#pragma GCC unroll 8
                for (int k = 0; k < tuning::combCount; ++k)
                    store(rows[k] + t, step::combFeed(tile[k / W][k % W], rowFeedback[k], in));
            } else {
#pragma GCC unroll 8
                for (int k = 0; k < tuning::combCount; ++k)
                    store(rows[k] + t,
                          flushed<W>(step::combFeed(tile[k / W][k % W], rowFeedback[k], in)));
            }
        }
        // The last samples of a run that fill no whole tile, one instant at a time.
        for (; t < n; ++t) {
            float s = 0.0f;
#pragma GCC unroll 8
            for (int g = 0; g < G; ++g) {
                F out;
#pragma GCC unroll 8
                for (int k = 0; k < W; ++k) out[k] = rows[g * W + k][t];
                store_[g] = flushed<W>(step::combStore(out, store_[g], d1[g], d2[g]));
                const F written = flushed<W>(step::combFeed(store_[g], feedback[g], input[t]));
#pragma GCC unroll 8
                for (int k = 0; k < W; ++k) {
                    rows[g * W + k][t] = written[k];
                    s = (g == 0 && k == 0) ? out[k] : s + out[k];
                }
            }
            sum[t] = s;
        }
    });
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) store(c.store + g * W, store_[g]);
}

// An all-pass reads only what it wrote a whole line ago, and its line lies straight in
// memory, so with lines of a vector or more every instant of a vector is independent: lanes
// go across time. The four run one after the other on each vector, which stays in a register
// between them. Shorter lines take one sample at a time.
template <int W>
[[gnu::always_inline]] inline void allpassesBody(const AllpassLanes& a, float* acc, int32_t n) {
    using F = typename Lanes<W>::F;
    const float* reads[tuning::allpassCount];
    float* writes[tuning::allpassCount];
    float feedback[tuning::allpassCount];
#pragma GCC unroll 4
    for (int k = 0; k < tuning::allpassCount; ++k) {
        reads[k] = a.reads[k];
        writes[k] = a.writes[k];
        feedback[k] = a.feedback[k];
    }
    int32_t t = 0;
    if (a.shortest >= W) {
#pragma GCC unroll 2
        for (; t + W <= n; t += W) {
            F x = load<F>(acc + t);
#pragma GCC unroll 4
            for (int k = 0; k < tuning::allpassCount; ++k) {
                const F delayed = flushed<W>(load<F>(reads[k] + t));
                store(writes[k] + t, step::allpassFeed(delayed, feedback[k], x));
                x = step::allpassOut(delayed, x);
            }
            store(acc + t, x);
        }
    }
    for (; t < n; ++t) {
        float x = acc[t];
#pragma GCC unroll 4
        for (int k = 0; k < tuning::allpassCount; ++k) {
            const float delayed = flushedOne(reads[k][t]);
            writes[k][t] = step::allpassFeed(delayed, feedback[k], x);
            x = step::allpassOut(delayed, x);
        }
        acc[t] = x;
    }
}

// Lanes holding a NaN or an infinity (all exponent bits set).
template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::I nonFiniteLanes(typename Lanes<W>::F v) {
    using I = typename Lanes<W>::I;
    return (std::bit_cast<I>(v) & exponentBits) == exponentBits;
}

// Whether any lane is set, read lane by lane: taken once per run, not per sample.
template <int W> [[gnu::always_inline]] inline bool anySet(typename Lanes<W>::I m) {
    bool any = false;
#pragma GCC unroll 8
    for (int k = 0; k < W; ++k) any = any || m[k] != 0;
    return any;
}

// A copy that also looks for NaN and infinity (all exponent bits set), without a branch per
// sample.
template <int W>
[[gnu::always_inline]] inline bool copyCheckedBody(float* to, const float* from, int32_t n) {
    using F = typename Lanes<W>::F;
    using I = typename Lanes<W>::I;
    I found{};
    int32_t t = 0;
#pragma GCC unroll 4
    for (; t + W <= n; t += W) {
        const F v = load<F>(from + t);
        store(to + t, v);
        found |= nonFiniteLanes<W>(v);
    }
    bool any = anySet<W>(found);
    for (; t < n; ++t) {
        to[t] = from[t];
        any = any || !std::isfinite(from[t]);
    }
    return any;
}

template <int W>
[[gnu::always_inline]] inline void scaleBody(float* to, const float* from, float gain, int32_t n) {
    using F = typename Lanes<W>::F;
    int32_t t = 0;
#pragma GCC unroll 4
    for (; t + W <= n; t += W) store(to + t, load<F>(from + t) * gain);
    for (; t < n; ++t) to[t] = from[t] * gain;
}

// One channel's input stages as plain numbers: the filters' one-sample steps on copies
// held in registers for the run.
template <bool Cross, bool High, bool Low>
[[gnu::always_inline]] inline void inputBody(InputFilters& filters, float mix, const float* own,
                                             const float* other, float* x, int32_t n) {
    BiquadFilter high = filters.highPass;
    BiquadFilter low = filters.lowPass;
    for (int32_t t = 0; t < n; ++t) {
        float v = own[t];
        if constexpr (Cross) v = v + mix * other[t];
        if constexpr (High) v = high.step(v);
        if constexpr (Low) v = low.step(v);
        x[t] = v;
    }
    filters.highPass = high;
    filters.lowPass = low;
}

// One biquad step in four lanes: BiquadFilter::step lane by lane.
[[gnu::always_inline]] inline Float4 biquadLanes(Float4 x, Float4& x1, Float4& x2, Float4& y1,
                                                 Float4& y2, Float4 b0, Float4 b1, Float4 a1,
                                                 Float4 a2) {
    Float4 y = step::biquadSum(x, x1, x2, y1, y2, b0, b1, a1, a2);
    const Int4 small = step::biquadMayFallQuiet(y);
    if (__builtin_expect(anyLane(small), 0)) {
        y = flushed<4>(y);
        const Int4 fallen = step::biquadFallsQuiet(x, x1, x2, y, y1);
        y = std::bit_cast<Float4>(std::bit_cast<Int4>(y) & ~fallen);
        y1 = std::bit_cast<Float4>(std::bit_cast<Int4>(y1) & ~fallen);
    }
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

// A filter's state and coefficients in four lanes: lanes 0 and 1 from channels 0 and 1 of
// `a`, lanes 2 and 3 from those of `b`.
struct BiquadLanes {
    Float4 x1, x2, y1, y2, b0, b1, a1, a2;

    BiquadLanes(const InputFilters (&f)[2], BiquadFilter InputFilters::*a,
                BiquadFilter InputFilters::*b) {
        auto join = [&](float BiquadFilter::*v) {
            return Float4{(f[0].*a).*v, (f[1].*a).*v, (f[0].*b).*v, (f[1].*b).*v};
        };
        x1 = join(&BiquadFilter::x1), x2 = join(&BiquadFilter::x2);
        y1 = join(&BiquadFilter::y1), y2 = join(&BiquadFilter::y2);
        b0 = join(&BiquadFilter::b0), b1 = join(&BiquadFilter::b1);
        a1 = join(&BiquadFilter::a1), a2 = join(&BiquadFilter::a2);
    }
    Float4 step(Float4 x) { return biquadLanes(x, x1, x2, y1, y2, b0, b1, a1, a2); }
    // The memory of lanes `from` and from + 1 back into filter `which` of both channels.
    void save(InputFilters (&f)[2], BiquadFilter InputFilters::*which, int from) const {
        for (int c = 0; c < 2; ++c) {
            BiquadFilter& filter = f[c].*which;
            filter.x1 = x1[from + c];
            filter.x2 = x2[from + c];
            filter.y1 = y1[from + c];
            filter.y2 = y2[from + c];
        }
    }
};

// Both channels' inputs in lanes 0 and 1, repeated in lanes 2 and 3 (filling those with
// zeros would make GCC emit an AVX register move that valgrind's instruction counter cannot
// decode).
template <bool Cross>
[[gnu::always_inline]] inline Float4 pairInput(const float* in0, const float* in1, float mix,
                                               int32_t t) {
    Float4 v{in0[t], in1[t], in0[t], in1[t]};
    if constexpr (Cross) v = v + mix * Float4{in1[t], in0[t], in1[t], in0[t]};
    return v;
}

// The two channels' filter chains are independent, so one vector carries both: each
// serial chain's latency is paid once for the pair.
template <bool Cross, bool High, bool Low>
[[gnu::always_inline]] inline void inputPairBody(InputFilters (&f)[2], float mix,
                                                 const float* const own[2], float* const x[2],
                                                 int32_t n) {
    BiquadLanes high(f, &InputFilters::highPass, &InputFilters::highPass);
    BiquadLanes low(f, &InputFilters::lowPass, &InputFilters::lowPass);
    const float* in0 = own[0];
    const float* in1 = own[1];
    float* out0 = x[0];
    float* out1 = x[1];
    for (int32_t t = 0; t < n; ++t) {
        Float4 v = pairInput<Cross>(in0, in1, mix, t);
        if constexpr (High) v = high.step(v);
        if constexpr (Low) v = low.step(v);
        out0[t] = v[0];
        out1[t] = v[1];
    }
    if constexpr (High) high.save(f, &InputFilters::highPass, 0);
    if constexpr (Low) low.save(f, &InputFilters::lowPass, 0);
}

// Lanes 0 and 1 from a, lanes 2 and 3 from b.
[[gnu::always_inline]] inline Float4 highFromLowFrom(Float4 a, Float4 b) {
    return __builtin_shufflevector(a, b, 0, 1, 6, 7);
}

// Both filters of both channels in one vector: lanes 0 and 1 the high-pass of channels 0
// and 1, lanes 2 and 3 their low-pass, one sample behind, fed with what the high-pass lanes
// gave one step before. The first step runs only the high-pass lanes, a last one only the
// low-pass lanes; in between every step serves all four.
// Without Both, only channel 0's output and memory are kept: one channel alone runs its two
// filters as one chain too.
template <bool Cross, bool Both>
[[gnu::always_inline]] inline void inputChainBody(InputFilters (&f)[2], float mix,
                                                  const float* const own[2], float* const x[2],
                                                  int32_t n) {
    BiquadLanes chain(f, &InputFilters::highPass, &InputFilters::lowPass);
    const float* in0 = own[0];
    const float* in1 = own[1];
    float* out0 = x[0];
    float* out1 = x[1];

    // First step: the low-pass lanes compute nothing of use and keep their state.
    const BiquadLanes lowState(f, &InputFilters::lowPass, &InputFilters::lowPass);
    Float4 v = pairInput<Cross>(in0, in1, mix, 0);
    Float4 y = chain.step(v);
    chain.x1 = highFromLowFrom(chain.x1, lowState.x1);
    chain.x2 = highFromLowFrom(chain.x2, lowState.x2);
    chain.y1 = highFromLowFrom(chain.y1, lowState.y1);
    chain.y2 = highFromLowFrom(chain.y2, lowState.y2);
    // Two steps per turn let the state move between registers without copies.
#pragma GCC unroll 2
    for (int32_t t = 1; t < n; ++t) {
        v = __builtin_shufflevector(pairInput<Cross>(in0, in1, mix, t), y, 0, 1, 4, 5);
        y = chain.step(v);
        out0[t - 1] = y[2];
        if constexpr (Both) out1[t - 1] = y[3];
    }
    // Last step: the high-pass lanes keep their state.
    chain.save(f, &InputFilters::highPass, 0);
    v = __builtin_shufflevector(v, y, 0, 1, 4, 5);
    y = chain.step(v);
    out0[n - 1] = y[2];
    if constexpr (Both) out1[n - 1] = y[3];
    chain.save(f, &InputFilters::lowPass, 2);
}

// One channel's two filters as the chain of both channels' (lanes 1 and 3 repeat its
// filters on the other input, and are dropped).
template <bool Cross>
[[gnu::always_inline]] inline void inputChainAlone(InputFilters& f, float mix, const float* own,
                                                   const float* other, float* x, int32_t n) {
    InputFilters both[2] = {f, f};
    const float* in[2] = {own, other};
    float* out[2] = {x, x};
    inputChainBody<Cross, false>(both, mix, in, out, n);
    f = both[0];
}

[[gnu::always_inline]] inline void inputAny(int32_t stages, InputFilters& f, float mix,
                                            const float* own, const float* other, float* x,
                                            int32_t n) {
    switch (stages & 7) {
    case 1: return inputBody<true, false, false>(f, mix, own, other, x, n);
    case 2: return inputBody<false, true, false>(f, mix, own, other, x, n);
    case 3: return inputBody<true, true, false>(f, mix, own, other, x, n);
    case 4: return inputBody<false, false, true>(f, mix, own, other, x, n);
    case 5: return inputBody<true, false, true>(f, mix, own, other, x, n);
    case 6: return inputChainAlone<false>(f, mix, own, own, x, n);
    case 7: return inputChainAlone<true>(f, mix, own, other, x, n);
    default: return inputBody<false, false, false>(f, mix, own, other, x, n);
    }
}

[[gnu::always_inline]] inline void inputPairAny(int32_t stages, InputFilters (&f)[2], float mix,
                                                const float* const own[2], float* const x[2],
                                                int32_t n) {
    switch (stages & 7) {
    case 1: return inputPairBody<true, false, false>(f, mix, own, x, n);
    case 2: return inputPairBody<false, true, false>(f, mix, own, x, n);
    case 3: return inputPairBody<true, true, false>(f, mix, own, x, n);
    case 4: return inputPairBody<false, false, true>(f, mix, own, x, n);
    case 5: return inputPairBody<true, false, true>(f, mix, own, x, n);
    case 6: return inputChainBody<false, true>(f, mix, own, x, n);
    case 7: return inputChainBody<true, true>(f, mix, own, x, n);
    default: return inputPairBody<false, false, false>(f, mix, own, x, n);
    }
}

// The gates' numbers for N of them side by side: a double per gate for one, a vector of two
// for a pair, and a truth value per gate to match.
template <int N> struct GateLanes;

template <> struct GateLanes<1> {
    using D = double;
    using M = bool;
    static D gather(const GateRamp* r, double GateRamp::*v) { return r[0].*v; }
    template <class P> static M mask(const GateRamp* r, P holds) { return holds(r[0]); }
    static D broadcast(double v) { return v; }
};

template <> struct GateLanes<2> {
    using D = Double2;
    using M = Mask2;
    static D gather(const GateRamp* r, double GateRamp::*v) { return D{r[0].*v, r[1].*v}; }
    template <class P> static M mask(const GateRamp* r, P holds) {
        return M{holds(r[0]) ? -1 : 0, holds(r[1]) ? -1 : 0};
    }
    static D broadcast(double v) { return D{v, v}; }
};

// flushedEnvelope, lane by lane.
[[gnu::always_inline]] inline Double2 flushedEnvelopes(Double2 v) {
    return std::bit_cast<Double2>(std::bit_cast<Mask2>(v) & Mask2(v >= DBL_MIN));
}

// The envelopes of gates with the same settings and state that hear one level: one vector
// {fast, slow} serves every one of them.
template <int N> struct SharedEnvelopes {
    using D = typename GateLanes<N>::D;
    Double2 keep, take, env;

    explicit SharedEnvelopes(const ChannelGate& g)
        : keep{g.fastKeep, g.slowKeep},
          take{g.fastTake, g.slowTake},
          env{g.fastEnv, g.slowEnv} {}
    [[gnu::always_inline]] void step(double level) {
        env = flushedEnvelopes(step::envelope(keep, env, take, level));
    }
    D fast() const { return GateLanes<N>::broadcast(env[0]); }
    D slow() const { return GateLanes<N>::broadcast(env[1]); }
    double fast(int) const { return env[0]; }
    double slow(int) const { return env[1]; }
};

// The envelopes of two gates that differ in settings or state: a lane per gate.
struct PairEnvelopes {
    Double2 fastK, fastT, slowK, slowT, fastEnv, slowEnv;

    explicit PairEnvelopes(const ChannelGate* g)
        : fastK{g[0].fastKeep, g[1].fastKeep},
          fastT{g[0].fastTake, g[1].fastTake},
          slowK{g[0].slowKeep, g[1].slowKeep},
          slowT{g[0].slowTake, g[1].slowTake},
          fastEnv{g[0].fastEnv, g[1].fastEnv},
          slowEnv{g[0].slowEnv, g[1].slowEnv} {}
    template <class Shared>
    explicit PairEnvelopes(const ChannelGate* g, const Shared& shared) : PairEnvelopes(g) {
        fastEnv = shared.fast();
        slowEnv = shared.slow();
    }
    [[gnu::always_inline]] void step(double level) {
        fastEnv = flushedEnvelopes(step::envelope(fastK, fastEnv, fastT, level));
        slowEnv = flushedEnvelopes(step::envelope(slowK, slowEnv, slowT, level));
    }
    Double2 fast() const { return fastEnv; }
    Double2 slow() const { return slowEnv; }
    double fast(int c) const { return fastEnv[c]; }
    double slow(int c) const { return slowEnv[c]; }
};

// What a run of samples must watch for: which comparison can change a gate. All open and
// none ramping: only the closing comparison; all closed and none ramping: only the opening
// one; anything else: both, under each gate's state.
enum class GateWatch { Closing, Opening, Any };

// N gates over a run: their envelopes, and the decisions (GateRamp) taken only on the
// samples where one of them can change something. Each gate hears |own| + |other|, or |own|
// alone without an other input. The same numbers as ChannelGate::step on each gate.
template <int N, bool HearsOther> struct GateRun {
    using L = GateLanes<N>;
    using D = typename L::D;
    using M = typename L::M;

    ChannelGate* gates;
    const float* own;
    const float* other;
    GateRamp ramp[N];
    D opening, closing;
    // Shared envelopes cross some gate's threshold exactly when they cross the lowest opening
    // or the highest closing one (a NaN threshold is never crossed).
    double lowestOpening = INFINITY, highestClosing = -INFINITY;
    M closed, opened, ramping;

    GateRun(ChannelGate* g, const float* own_, const float* other_)
        : gates(g),
          own(own_),
          other(other_) {
        for (int c = 0; c < N; ++c) {
            ramp[c] = gates[c].ramp();
            if (ramp[c].opening < lowestOpening) lowestOpening = ramp[c].opening;
            if (ramp[c].closing > highestClosing) highestClosing = ramp[c].closing;
        }
        opening = L::gather(ramp, &GateRamp::opening);
        closing = L::gather(ramp, &GateRamp::closing);
        watch();
    }
    void watch() {
        closed = L::mask(ramp, [](const GateRamp& r) { return r.open == 0; });
        opened = L::mask(ramp, [](const GateRamp& r) { return r.open == 1; });
        ramping = L::mask(ramp, [](const GateRamp& r) { return r.ramping != 0; });
    }
    GateWatch watchKind() const {
        bool allOpen = true, allClosed = true;
        for (const GateRamp& r : ramp) {
            allOpen = allOpen && r.open == 1 && r.ramping == 0;
            allClosed = allClosed && r.open == 0 && r.ramping == 0;
        }
        return allOpen ? GateWatch::Closing : allClosed ? GateWatch::Opening : GateWatch::Any;
    }
    [[gnu::always_inline]] double level(int32_t t) const {
        float sum = std::fabs(own[t]);
        if constexpr (HearsOther) sum = sum + std::fabs(other[t]);
        return sum;
    }
    // One sample of the envelopes; true when a gate has a decision or a ramp step to take.
    template <GateWatch Kind, class Env>
    [[gnu::always_inline]] bool envelopes(Env& env, int32_t t) const {
        env.step(level(t));
        constexpr bool shared = std::is_same_v<Env, SharedEnvelopes<N>>;
        if constexpr (Kind == GateWatch::Closing && shared) return env.slow(0) < highestClosing;
        if constexpr (Kind == GateWatch::Opening && shared) return env.fast(0) > lowestOpening;
        if constexpr (Kind == GateWatch::Closing) return anyLane(M(env.slow() < closing));
        if constexpr (Kind == GateWatch::Opening) return anyLane(M(env.fast() > opening));
        return anyLane(
            M(((env.fast() > opening) & closed) | ((env.slow() < closing) & opened) | ramping));
    }
    template <class Env> void decide(const Env& env) {
        for (int c = 0; c < N; ++c) ramp[c].decide(env.fast(c), env.slow(c));
        watch();
    }
    // The first sample of [t, frames) where a gate has something to do, or frames.
    template <GateWatch Kind, class Env>
    [[gnu::always_inline]] int32_t quiet(Env& env, int32_t t, int32_t frames) const {
#pragma GCC unroll 4
        for (; t < frames; ++t)
            if (__builtin_expect(envelopes<Kind>(env, t), 0)) return t;
        return frames;
    }
    template <class Env> [[gnu::always_inline]] int32_t quietAny(Env& env, int32_t frames) const {
        switch (watchKind()) {
        case GateWatch::Closing: return quiet<GateWatch::Closing>(env, 0, frames);
        case GateWatch::Opening: return quiet<GateWatch::Opening>(env, 0, frames);
        default: return quiet<GateWatch::Any>(env, 0, frames);
        }
    }
    // From sample t, where a gate has something to do, on to the end: every gain written.
    template <class Env>
    [[gnu::always_inline]] void varying(Env& env, float* const* gains, int32_t t, int32_t frames) {
        for (int c = 0; c < N; ++c) std::fill(gains[c], gains[c] + t, ramp[c].gain);
        decide(env);
        for (int c = 0; c < N; ++c) gains[c][t] = ramp[c].gain;
        for (++t; t < frames; ++t) {
            if (__builtin_expect(envelopes<GateWatch::Any>(env, t), 0)) decide(env);
            for (int c = 0; c < N; ++c) gains[c][t] = ramp[c].gain;
        }
    }
    template <class Env> void finish(const Env& env) {
        for (int c = 0; c < N; ++c) {
            gates[c].fastEnv = env.fast(c);
            gates[c].slowEnv = env.slow(c);
            gates[c].keep(ramp[c]);
        }
    }
};

// Whether two gates' envelopes run alike: the same settings and the same state, bit for bit.
inline bool sameEnvelopes(const ChannelGate& a, const ChannelGate& b) {
    auto same = [](double x, double y) {
        return std::bit_cast<uint64_t>(x) == std::bit_cast<uint64_t>(y);
    };
    return same(a.fastKeep, b.fastKeep) && same(a.fastTake, b.fastTake) &&
           same(a.slowKeep, b.slowKeep) && same(a.slowTake, b.slowTake) &&
           same(a.fastEnv, b.fastEnv) && same(a.slowEnv, b.slowEnv);
}

// While no gain moves nothing is written; from the first sample where one may, the gains
// of the samples before are filled in and every later one is written. True when a gain may
// have moved (then gains[c][t] holds gate c's gain after sample t).
template <int N, bool HearsOther>
[[gnu::always_inline]] inline bool gatesBody(ChannelGate* gates, const float* own,
                                             const float* other, float* const* gains,
                                             int32_t frames) {
    GateRun<N, HearsOther> run(gates, own, other);
    if (N == 1 || sameEnvelopes(gates[0], gates[N - 1])) {
        SharedEnvelopes<N> shared(gates[0]);
        const int32_t t = run.quietAny(shared, frames);
        if (__builtin_expect(t == frames, 1)) {
            run.finish(shared);
            return false;
        }
        if constexpr (N == 1) {
            run.varying(shared, gains, t, frames);
            run.finish(shared);
        } else {
            PairEnvelopes apart(gates, shared);  // each gate's own lane from here on
            run.varying(apart, gains, t, frames);
            run.finish(apart);
        }
        return true;
    }
    if constexpr (N == 2) {
        PairEnvelopes apart(gates);
        const int32_t t = run.quietAny(apart, frames);
        if (t < frames) run.varying(apart, gains, t, frames);
        run.finish(apart);
        return t < frames;
    }
    return false;
}

[[gnu::always_inline]] inline bool gateAny(ChannelGate& gate, const float* own, const float* other,
                                           float* gains, int32_t n) {
    float* const out[1] = {gains};
    return other != nullptr ? gatesBody<1, true>(&gate, own, other, out, n)
                            : gatesBody<1, false>(&gate, own, nullptr, out, n);
}

[[gnu::always_inline]] inline bool gatePairAny(ChannelGate (&gates)[2], const float* left,
                                               const float* right, float* const gains[2],
                                               int32_t n) {
    return gatesBody<2, true>(gates, left, right, gains, n);
}

// Plain: no gain but 1 anywhere (the gate's, the wet one, the dry one when replacing) and the
// wet part not kept: then wet = acc exactly, as a product with 1 gives its factor back.
template <int W, bool PerSample, bool Replacing, bool Plain>
[[gnu::always_inline]] inline bool mixWetBody(const WetMix& m, int32_t n) {
    using F = typename Lanes<W>::F;
    using I = typename Lanes<W>::I;
    float* acc = m.acc;
    float* out = m.out;
    I found{};
    int32_t t = 0;
#pragma GCC unroll 4
    for (; t + W <= n; t += W) {
        const F tank = load<F>(acc + t);
        F wet = tank;
        if constexpr (!Plain) {
            wet = (PerSample ? tank * load<F>(m.gains + t) : tank * m.gain) * m.wet;
            store(acc + t, wet);
        }
        F mixed;
        if constexpr (Replacing && Plain) mixed = load<F>(m.own + t) + wet;
        if constexpr (Replacing && !Plain) mixed = m.dry * load<F>(m.own + t) + wet;
        if constexpr (!Replacing) mixed = load<F>(out + t) + wet;
        store(out + t, mixed);
        found |= nonFiniteLanes<W>(wet);
    }
    bool any = anySet<W>(found);
    for (; t < n; ++t) {
        const float wet = Plain ? acc[t] : (acc[t] * (PerSample ? m.gains[t] : m.gain)) * m.wet;
        if constexpr (!Plain) acc[t] = wet;
        out[t] = Replacing ? (Plain ? m.own[t] : m.dry * m.own[t]) + wet : out[t] + wet;
        any = any || !std::isfinite(wet);
    }
    return any;
}

template <int W>
[[gnu::always_inline]] inline bool mixWetAny(const WetMix& m, bool replacing, int32_t n) {
    if (m.gains != nullptr)
        return replacing ? mixWetBody<W, true, true, false>(m, n)
                         : mixWetBody<W, true, false, false>(m, n);
    const bool plain = !m.keepWet && m.gain == 1.0f && m.wet == 1.0f;
    if (replacing)
        return plain && m.dry == 1.0f ? mixWetBody<W, false, true, true>(m, n)
                                      : mixWetBody<W, false, true, false>(m, n);
    return plain ? mixWetBody<W, false, false, true>(m, n)
                 : mixWetBody<W, false, false, false>(m, n);
}

}  // namespace

// Defines the KernelTable `table` named `label`: every stage's body at `lanes` lanes, in
// functions carrying `attributes` (a target for the processor's encoding, or nothing).
#define LRM_KERNEL_TABLE(table, label, width, attributes)                                          \
    namespace {                                                                                    \
    attributes void input_##table(int32_t stages, InputFilters& f, float mix, const float* own,    \
                                  const float* other, float* x, int32_t n) {                       \
        inputAny(stages, f, mix, own, other, x, n);                                                \
    }                                                                                              \
    attributes void inputPair_##table(int32_t stages, InputFilters (&f)[2], float mix,             \
                                      const float* const own[2], float* const x[2], int32_t n) {   \
        inputPairAny(stages, f, mix, own, x, n);                                                   \
    }                                                                                              \
    attributes bool gate_##table(ChannelGate& g, const float* own, const float* other,             \
                                 float* gains, int32_t n) {                                        \
        return gateAny(g, own, other, gains, n);                                                   \
    }                                                                                              \
    attributes bool gatePair_##table(ChannelGate (&g)[2], const float* left, const float* right,   \
                                     float* const gains[2], int32_t n) {                           \
        return gatePairAny(g, left, right, gains, n);                                              \
    }                                                                                              \
    attributes void combs_##table(CombLanes& c, const float* input, float* sum, int32_t n) {       \
        combsBody<width>(c, input, sum, n);                                                        \
    }                                                                                              \
    attributes void allpasses_##table(const AllpassLanes& a, float* acc, int32_t n) {              \
        allpassesBody<width>(a, acc, n);                                                           \
    }                                                                                              \
    attributes bool mixWet_##table(const WetMix& m, bool replacing, int32_t n) {                   \
        return mixWetAny<width>(m, replacing, n);                                                  \
    }                                                                                              \
    attributes bool copyChecked_##table(float* to, const float* from, int32_t n) {                 \
        return copyCheckedBody<width>(to, from, n);                                                \
    }                                                                                              \
    attributes void scale_##table(float* to, const float* from, float gain, int32_t n) {           \
        scaleBody<width>(to, from, gain, n);                                                       \
    }                                                                                              \
    }                                                                                              \
    static_assert(width <= DelayLine::guard, "a tile crosses a line's end by its guard only");     \
    const KernelTable kernels::table{.name = label,                                                \
                                     .input = input_##table,                                       \
                                     .inputPair = inputPair_##table,                               \
                                     .gate = gate_##table,                                         \
                                     .gatePair = gatePair_##table,                                 \
                                     .combs = combs_##table,                                       \
                                     .allpasses = allpasses_##table,                               \
                                     .mixWet = mixWet_##table,                                     \
                                     .copyChecked = copyChecked_##table,                           \
                                     .scale = scale_##table};
