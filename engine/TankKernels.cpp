#include "engine/TankKernels.h"

#include <bit>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

#include "engine/Flush.h"

// The lane helpers below are always inlined into the two tables' functions, so the ABI of
// passing 32-byte vectors without AVX never comes into play (engine/CMakeLists.txt silences
// the compiler's note about it). Loops over lanes, combs and tile rows carry an unroll
// pragma: unrolled, their arrays live in registers at every optimisation level, not only
// where -O3 would unroll them anyway.

namespace {

typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));
typedef float Float8 __attribute__((vector_size(32)));
typedef int32_t Int8 __attribute__((vector_size(32)));

template <int W>
struct Lanes;
template <>
struct Lanes<4> {
    using F = Float4;
    using I = Int4;
};
template <>
struct Lanes<8> {
    using F = Float8;
    using I = Int8;
};

constexpr int32_t exponentBits = 0x7f800000;

template <class F>
[[gnu::always_inline]] inline F load(const float* p) {
    F v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class F>
[[gnu::always_inline]] inline void store(float* p, F v) {
    std::memcpy(p, &v, sizeof v);
}

// Whether any lane of a comparison's result is set; SSE2's mask extraction serves both
// widths.
[[gnu::always_inline]] inline bool anyLane(Int4 m) {
    return _mm_movemask_ps(std::bit_cast<__m128>(m)) != 0;
}

[[gnu::always_inline]] inline bool anyLane(Int8 m) {
    return anyLane(Int4(__builtin_shufflevector(m, m, 0, 1, 2, 3) |
                        __builtin_shufflevector(m, m, 4, 5, 6, 7)));
}

// The flush rule lane by lane: a zero exponent field (zero or subnormal) gives +0.0.
template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::F flushed(typename Lanes<W>::F v) {
    using I = typename Lanes<W>::I;
    const I bits = std::bit_cast<I>(v);
    const I keep = (bits & exponentBits) != 0;
    return std::bit_cast<typename Lanes<W>::F>(bits & keep);
}

// Lanes whose exponent field is zero: those the flush rule may change (+0.0 it leaves).
template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::I hasZeroExponent(typename Lanes<W>::F v) {
    return (std::bit_cast<typename Lanes<W>::I>(v) & exponentBits) == 0;
}

// Collects whether any of the vectors it is shown may hold, in some lane, a value the flush
// would change: a zero exponent field in a lane that is not +0.0 throughout. The bits are
// or-ed as well, so silence (all +0.0) never sends a tile to the exact scan. With 8 lanes the
// smallest exponent field is kept (AVX2 has an unsigned minimum); SSE2, which has none,
// collects the comparisons instead.
template <int W>
struct ExponentWatch;

template <>
struct ExponentWatch<8> {
    typedef uint32_t Bits8 __attribute__((vector_size(32)));
    Bits8 lowest = Bits8{} - 1u;
    Bits8 seen{};
    [[gnu::always_inline]] void add(Float8 v) {
        const Bits8 bits = std::bit_cast<Bits8>(v);
        const Bits8 exponent = bits & static_cast<uint32_t>(exponentBits);
        lowest = exponent < lowest ? exponent : lowest;
        seen |= bits;
    }
    [[gnu::always_inline]] bool anyZero() const {
        return anyLane(Int8((lowest == 0u) & (seen != 0u)));
    }
};

template <>
struct ExponentWatch<4> {
    Int4 zero{};
    Int4 seen{};
    [[gnu::always_inline]] void add(Float4 v) {
        zero |= hasZeroExponent<4>(v);
        seen |= std::bit_cast<Int4>(v);
    }
    [[gnu::always_inline]] bool anyZero() const { return anyLane(zero & (seen != 0)); }
};

// Whether the flush rule changes any lane of the tile: a subnormal or -0.0.
template <int W, int G>
[[gnu::always_inline]] inline bool anyFlushChanges(const typename Lanes<W>::F (&tile)[G][W]) {
    using I = typename Lanes<W>::I;
    I changes{};
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) {
#pragma GCC unroll 8
        for (int j = 0; j < W; ++j) {
            const I bits = std::bit_cast<I>(tile[g][j]);
            changes |= ((bits & exponentBits) == 0) & (bits != 0);
        }
    }
    return anyLane(changes);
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

// The one-pole store of every comb is a serial chain through time, so the combs go side by
// side in lanes. Lines are read and written a tile of W samples at a time: W consecutive
// samples of each of W combs, turned so that one vector holds all combs at one instant.
// Every product and sum is the one-sample step's, in its order.
template <int W>
[[gnu::always_inline]] inline void combsBody(CombLanes& c, const float* input, float* sum,
                                             int32_t n) {
    using F = typename Lanes<W>::F;
    constexpr int G = tuning::combCount / W;  // groups of W combs
    F d1[G], d2[G], feedback[G], store_[G];
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) {
        d1[g] = load<F>(c.damp1 + g * W);
        d2[g] = load<F>(c.damp2 + g * W);
        feedback[g] = load<F>(c.feedback + g * W);
        store_[g] = load<F>(c.store + g * W);
    }
    float* rows[tuning::combCount];
    F rowFeedback[tuning::combCount];  // comb k's feedback in every lane
#pragma GCC unroll 8
    for (int k = 0; k < tuning::combCount; ++k) {
        rows[k] = c.rows[k];
#pragma GCC unroll 8
        for (int l = 0; l < W; ++l) rowFeedback[k][l] = c.feedback[k];
    }

    int32_t t = 0;
    for (; t + W <= n; t += W) {
        F tile[G][W];
#pragma GCC unroll 8
        for (int k = 0; k < tuning::combCount; ++k)
            tile[k / W][k % W] = flushed<W>(load<F>(rows[k] + t));
        F s = tile[0][0];
#pragma GCC unroll 8
        for (int k = 1; k < tuning::combCount; ++k) s = s + tile[k / W][k % W];
        store(sum + t, s);
#pragma GCC unroll 8
        for (int g = 0; g < G; ++g) transpose(tile[g]);
        // Only the store is serial; what goes back into the lines (input + store x feedback)
        // is computed after turning the stores back, one vector per comb for W instants.
        // The store's flush is a rarely taken branch, off the serial chain: the chain runs on
        // the plain sums, and only where a sum of the tile has a zero exponent field (a zero,
        // or what the flush would change) are they looked at; if one is a subnormal or -0,
        // the tile runs again with the flush in the chain.
        F first[G];
#pragma GCC unroll 8
        for (int g = 0; g < G; ++g) first[g] = store_[g];
        ExponentWatch<W> watch;
#pragma GCC unroll 8
        for (int j = 0; j < W; ++j) {
#pragma GCC unroll 8
            for (int g = 0; g < G; ++g) {
                store_[g] = tile[g][j] * d2[g] + store_[g] * d1[g];
                tile[g][j] = store_[g];
                watch.add(store_[g]);
            }
        }
        if (__builtin_expect(watch.anyZero(), 0) && anyFlushChanges<W, G>(tile)) {
#pragma GCC unroll 8
            for (int g = 0; g < G; ++g) store_[g] = first[g];
#pragma GCC unroll 8
            for (int k = 0; k < tuning::combCount; ++k)
                tile[k / W][k % W] = flushed<W>(load<F>(rows[k] + t));
#pragma GCC unroll 8
            for (int g = 0; g < G; ++g) transpose(tile[g]);
#pragma GCC unroll 8
            for (int j = 0; j < W; ++j) {
#pragma GCC unroll 8
                for (int g = 0; g < G; ++g) {
                    store_[g] = flushed<W>(tile[g][j] * d2[g] + store_[g] * d1[g]);
                    tile[g][j] = store_[g];
                }
            }
        }
#pragma GCC unroll 8
        for (int g = 0; g < G; ++g) transpose(tile[g]);
        const F in = load<F>(input + t);
#pragma GCC unroll 8
        for (int k = 0; k < tuning::combCount; ++k)
            store(rows[k] + t, tile[k / W][k % W] * rowFeedback[k] + in);
    }
    // The last samples of a run that fill no whole tile, one instant at a time.
    for (; t < n; ++t) {
        float s = 0.0f;
#pragma GCC unroll 8
        for (int g = 0; g < G; ++g) {
            F out;
#pragma GCC unroll 8
            for (int k = 0; k < W; ++k) out[k] = flushedOne(rows[g * W + k][t]);
            store_[g] = flushed<W>(out * d2[g] + store_[g] * d1[g]);
            const F written = store_[g] * feedback[g] + input[t];
#pragma GCC unroll 8
            for (int k = 0; k < W; ++k) {
                rows[g * W + k][t] = written[k];
                s = (g == 0 && k == 0) ? out[k] : s + out[k];
            }
        }
        sum[t] = s;
    }
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) store(c.store + g * W, store_[g]);
}

// An all-pass reads only what it wrote a whole line ago, so within a run that does not
// wrap every instant is independent: lanes go across time.
template <int W>
[[gnu::always_inline]] inline void allpassBody(float* line, float feedback, float* acc,
                                               int32_t n) {
    using F = typename Lanes<W>::F;
    int32_t t = 0;
#pragma GCC unroll 2
    for (; t + W <= n; t += W) {
        const F x = load<F>(acc + t);
        const F delayed = flushed<W>(load<F>(line + t));
        store(line + t, delayed * feedback + x);
        store(acc + t, delayed - x);
    }
    for (; t < n; ++t) {
        const float x = acc[t];
        const float delayed = flushedOne(line[t]);
        line[t] = x + delayed * feedback;
        acc[t] = delayed - x;
    }
}

// A copy that also looks for NaN and infinity (all exponent bits set), without a branch per
// sample.
template <int W>
[[gnu::always_inline]] inline bool copyCheckedBody(float* to, const float* from, int32_t n) {
    using F = typename Lanes<W>::F;
    using I = typename Lanes<W>::I;
    I found{};
    int32_t t = 0;
#pragma GCC unroll 2
    for (; t + W <= n; t += W) {
        const F v = load<F>(from + t);
        store(to + t, v);
        found |= (std::bit_cast<I>(v) & exponentBits) == exponentBits;
    }
    bool any = false;
#pragma GCC unroll 8
    for (int k = 0; k < W; ++k) any = any || found[k] != 0;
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
#pragma GCC unroll 2
    for (; t + W <= n; t += W) store(to + t, load<F>(from + t) * gain);
    for (; t < n; ++t) to[t] = from[t] * gain;
}

// One biquad step in two lanes, the one-sample step's products and sums in its order, and
// the same quiet rule.
[[gnu::always_inline]] inline Float4 biquadLanes(Float4 x, Float4& x1, Float4& x2, Float4& y1,
                                                 Float4& y2, Float4 b0, Float4 b1, Float4 a1,
                                                 Float4 a2) {
    Float4 y = flushed<4>(b0 * (x + x2) + b1 * x1 - a1 * y1 - a2 * y2);
    const Float4 quiet = Float4{} + filterQuietLevel;
    const Int4 small = (y != 0.0f) & (y < quiet) & (y > -quiet);
    // Rarely taken but in silence: lanes fallen quiet clear their output memory.
    if (__builtin_expect(anyLane(small), 0)) {
        const Int4 fallen = small & (y1 < quiet) & (y1 > -quiet) & (x == 0.0f) & (x1 == 0.0f) &
                            (x2 == 0.0f);
        y = std::bit_cast<Float4>(std::bit_cast<Int4>(y) & ~fallen);
        y1 = std::bit_cast<Float4>(std::bit_cast<Int4>(y1) & ~fallen);
    }
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

// Lanes 2 and 3 repeat lanes 0 and 1: filling them with zeros would make GCC emit an AVX
// register move that valgrind's instruction counter cannot decode.
[[gnu::always_inline]] inline Float4 pairLanes(const float (&v)[2]) {
    return Float4{v[0], v[1], v[0], v[1]};
}

[[gnu::always_inline]] inline void savePair(float (&v)[2], Float4 lanes) {
    v[0] = lanes[0];
    v[1] = lanes[1];
}

// The two channels' filter chains are independent, so one vector carries both: each
// serial chain's latency is paid once for the pair.
template <bool Cross, bool High, bool Low>
[[gnu::always_inline]] inline void filterPairBody(BiquadPair& high, BiquadPair& low, float mix,
                                                  const float* const own[2], float* const x[2],
                                                  int32_t n) {
    Float4 hx1 = pairLanes(high.x1), hx2 = pairLanes(high.x2);
    Float4 hy1 = pairLanes(high.y1), hy2 = pairLanes(high.y2);
    const Float4 hb0 = pairLanes(high.b0), hb1 = pairLanes(high.b1);
    const Float4 ha1 = pairLanes(high.a1), ha2 = pairLanes(high.a2);
    Float4 lx1 = pairLanes(low.x1), lx2 = pairLanes(low.x2);
    Float4 ly1 = pairLanes(low.y1), ly2 = pairLanes(low.y2);
    const Float4 lb0 = pairLanes(low.b0), lb1 = pairLanes(low.b1);
    const Float4 la1 = pairLanes(low.a1), la2 = pairLanes(low.a2);
    const float* in0 = own[0];
    const float* in1 = own[1];
    float* out0 = x[0];
    float* out1 = x[1];
    for (int32_t t = 0; t < n; ++t) {
        Float4 v{in0[t], in1[t], in0[t], in1[t]};
        if constexpr (Cross) v = v + mix * Float4{in1[t], in0[t], in1[t], in0[t]};
        if constexpr (High) v = biquadLanes(v, hx1, hx2, hy1, hy2, hb0, hb1, ha1, ha2);
        if constexpr (Low) v = biquadLanes(v, lx1, lx2, ly1, ly2, lb0, lb1, la1, la2);
        out0[t] = v[0];
        out1[t] = v[1];
    }
    savePair(high.x1, hx1), savePair(high.x2, hx2), savePair(high.y1, hy1), savePair(high.y2, hy2);
    savePair(low.x1, lx1), savePair(low.x2, lx2), savePair(low.y1, ly1), savePair(low.y2, ly2);
}

// Lanes 0 and 1 from a, lanes 2 and 3 from b.
[[gnu::always_inline]] inline Float4 highFromLowFrom(Float4 a, Float4 b) {
    return __builtin_shufflevector(a, b, 0, 1, 6, 7);
}

// Both filters of both channels in one vector: lanes 0 and 1 the high-pass of channels 0
// and 1, lanes 2 and 3 their low-pass, one sample behind, fed with what the high-pass lanes
// gave one step before. The first step runs only the high-pass lanes, a last one only the
// low-pass lanes; in between every step serves all four.
template <bool Cross>
[[gnu::always_inline]] inline void filterChainBody(BiquadPair& high, BiquadPair& low, float mix,
                                                   const float* const own[2],
                                                   float* const x[2], int32_t n) {
    auto join = [](const float (&h)[2], const float (&l)[2]) {
        return Float4{h[0], h[1], l[0], l[1]};
    };
    Float4 x1 = join(high.x1, low.x1), x2 = join(high.x2, low.x2);
    Float4 y1 = join(high.y1, low.y1), y2 = join(high.y2, low.y2);
    const Float4 b0 = join(high.b0, low.b0), b1 = join(high.b1, low.b1);
    const Float4 a1 = join(high.a1, low.a1), a2 = join(high.a2, low.a2);
    const float* in0 = own[0];
    const float* in1 = own[1];
    float* out0 = x[0];
    float* out1 = x[1];
    auto input = [&](int32_t t) {
        Float4 v{in0[t], in1[t], in0[t], in1[t]};
        if constexpr (Cross) v = v + mix * Float4{in1[t], in0[t], in1[t], in0[t]};
        return v;
    };

    // First step: the low-pass lanes compute nothing of use and keep their state.
    Float4 v = input(0);
    Float4 y = biquadLanes(v, x1, x2, y1, y2, b0, b1, a1, a2);
    const Float4 lowX1 = join(low.x1, low.x1), lowX2 = join(low.x2, low.x2);
    const Float4 lowY1 = join(low.y1, low.y1), lowY2 = join(low.y2, low.y2);
    x1 = highFromLowFrom(x1, lowX1);
    x2 = highFromLowFrom(x2, lowX2);
    y1 = highFromLowFrom(y1, lowY1);
    y2 = highFromLowFrom(y2, lowY2);
    // Two steps per turn let the state move between registers without copies.
#pragma GCC unroll 2
    for (int32_t t = 1; t < n; ++t) {
        v = __builtin_shufflevector(input(t), y, 0, 1, 4, 5);
        y = biquadLanes(v, x1, x2, y1, y2, b0, b1, a1, a2);
        out0[t - 1] = y[2];
        out1[t - 1] = y[3];
    }
    // Last step: the high-pass lanes keep their state.
    const Float4 highX1 = x1, highX2 = x2, highY1 = y1, highY2 = y2;
    v = __builtin_shufflevector(v, y, 0, 1, 4, 5);
    y = biquadLanes(v, x1, x2, y1, y2, b0, b1, a1, a2);
    out0[n - 1] = y[2];
    out1[n - 1] = y[3];
    high.x1[0] = highX1[0], high.x1[1] = highX1[1], high.x2[0] = highX2[0], high.x2[1] = highX2[1];
    high.y1[0] = highY1[0], high.y1[1] = highY1[1], high.y2[0] = highY2[0], high.y2[1] = highY2[1];
    low.x1[0] = x1[2], low.x1[1] = x1[3], low.x2[0] = x2[2], low.x2[1] = x2[3];
    low.y1[0] = y1[2], low.y1[1] = y1[3], low.y2[0] = y2[2], low.y2[1] = y2[3];
}

[[gnu::always_inline]] inline void filterPairAny(int32_t stages, BiquadPair& high,
                                                 BiquadPair& low, float mix,
                                                 const float* const own[2], float* const x[2],
                                                 int32_t n) {
    switch (stages & 7) {
        case 1: return filterPairBody<true, false, false>(high, low, mix, own, x, n);
        case 2: return filterPairBody<false, true, false>(high, low, mix, own, x, n);
        case 3: return filterPairBody<true, true, false>(high, low, mix, own, x, n);
        case 4: return filterPairBody<false, false, true>(high, low, mix, own, x, n);
        case 5: return filterPairBody<true, false, true>(high, low, mix, own, x, n);
        case 6: return filterChainBody<false>(high, low, mix, own, x, n);
        case 7: return filterChainBody<true>(high, low, mix, own, x, n);
        default: return filterPairBody<false, false, false>(high, low, mix, own, x, n);
    }
}

__attribute__((target("avx2"))) void filterPairAvx2(int32_t stages, BiquadPair& high,
                                                    BiquadPair& low, float mix,
                                                    const float* const own[2],
                                                    float* const x[2], int32_t n) {
    filterPairAny(stages, high, low, mix, own, x, n);
}

void filterPairSse2(int32_t stages, BiquadPair& high, BiquadPair& low, float mix,
                    const float* const own[2], float* const x[2], int32_t n) {
    filterPairAny(stages, high, low, mix, own, x, n);
}

template <int W, bool PerSample, bool Replacing>
[[gnu::always_inline]] inline bool mixWetBody(const WetMix& m, int32_t n) {
    using F = typename Lanes<W>::F;
    using I = typename Lanes<W>::I;
    float* acc = m.acc;
    float* out = m.out;
    I found{};
    int32_t t = 0;
#pragma GCC unroll 2
    for (; t + W <= n; t += W) {
        const F tank = load<F>(acc + t);
        const F wet = (PerSample ? tank * load<F>(m.gains + t) : tank * m.gain) * m.wet;
        store(acc + t, wet);
        const F mixed = Replacing ? m.dry * load<F>(m.own + t) + wet : load<F>(out + t) + wet;
        store(out + t, mixed);
        found |= (std::bit_cast<I>(wet) & exponentBits) == exponentBits;
    }
    bool any = false;
#pragma GCC unroll 8
    for (int k = 0; k < W; ++k) any = any || found[k] != 0;
    for (; t < n; ++t) {
        const float wet = (acc[t] * (PerSample ? m.gains[t] : m.gain)) * m.wet;
        acc[t] = wet;
        out[t] = Replacing ? m.dry * m.own[t] + wet : out[t] + wet;
        any = any || !std::isfinite(wet);
    }
    return any;
}

template <int W>
[[gnu::always_inline]] inline bool mixWetAny(const WetMix& m, bool replacing, int32_t n) {
    if (m.gains != nullptr)
        return replacing ? mixWetBody<W, true, true>(m, n) : mixWetBody<W, true, false>(m, n);
    return replacing ? mixWetBody<W, false, true>(m, n) : mixWetBody<W, false, false>(m, n);
}

__attribute__((target("avx2"))) bool mixWetAvx2(const WetMix& m, bool replacing, int32_t n) {
    return mixWetAny<8>(m, replacing, n);
}

bool mixWetSse2(const WetMix& m, bool replacing, int32_t n) { return mixWetAny<4>(m, replacing, n); }

__attribute__((target("avx2"))) bool copyCheckedAvx2(float* to, const float* from, int32_t n) {
    return copyCheckedBody<8>(to, from, n);
}

bool copyCheckedSse2(float* to, const float* from, int32_t n) {
    return copyCheckedBody<4>(to, from, n);
}

__attribute__((target("avx2"))) void scaleAvx2(float* to, const float* from, float gain,
                                               int32_t n) {
    scaleBody<8>(to, from, gain, n);
}

void scaleSse2(float* to, const float* from, float gain, int32_t n) {
    scaleBody<4>(to, from, gain, n);
}

__attribute__((target("avx2"))) void combsAvx2(CombLanes& c, const float* input, float* sum,
                                               int32_t n) {
    combsBody<8>(c, input, sum, n);
}

__attribute__((target("avx2"))) void allpassAvx2(float* line, float feedback, float* acc,
                                                 int32_t n) {
    allpassBody<8>(line, feedback, acc, n);
}

void combsSse2(CombLanes& c, const float* input, float* sum, int32_t n) {
    combsBody<4>(c, input, sum, n);
}

void allpassSse2(float* line, float feedback, float* acc, int32_t n) {
    allpassBody<4>(line, feedback, acc, n);
}

constexpr TankKernels avx2Table{.name = "avx2",
                                .avx2 = true,
                                .combs = combsAvx2,
                                .allpass = allpassAvx2,
                                .filterPair = filterPairAvx2,
                                .mixWet = mixWetAvx2,
                                .copyChecked = copyCheckedAvx2,
                                .scale = scaleAvx2};
constexpr TankKernels sse2Table{.name = "sse2",
                                .avx2 = false,
                                .combs = combsSse2,
                                .allpass = allpassSse2,
                                .filterPair = filterPairSse2,
                                .mixWet = mixWetSse2,
                                .copyChecked = copyCheckedSse2,
                                .scale = scaleSse2};

}  // namespace

const TankKernels& TankKernels::best() {
    return __builtin_cpu_supports("avx2") ? avx2Table : sse2Table;
}

const TankKernels& TankKernels::baseline() { return sse2Table; }
