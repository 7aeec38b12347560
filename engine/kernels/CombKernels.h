// The comb kernel: the eight combs of a channel side by side in lanes, their lines run in
// tiles between wraps.
#pragma once

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>

#include "engine/blocks/DelayLine.h"
#include "engine/blocks/SampleSteps.h"
#include "engine/kernels/KernelTable.h"
#include "engine/kernels/Lanes.h"

namespace {

// The first W samples of a line into its guard, or back.
template <int W> [[gnu::always_inline]] inline void copyTile(const float* from, float* to) {
    store(to, load<typename Lanes<W>::F>(from));
}

// The least of eight lanes, folded.
[[gnu::always_inline]] inline int32_t leastLane(Lanes<8>::I v) {
    v = v < __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3)
            ? v
            : __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3);
    v = v < __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5)
            ? v
            : __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5);
    return std::min(v[0], v[1]);
}

// Which lanes of a comparison's result are set, lane k as bit k: the lines a run wraps are
// one or two of eight, looked at without a test per line.
[[gnu::always_inline]] inline uint32_t setLanes(Lanes<8>::I m) {
#if defined(LRM_LANE_MASKS_SSE2)
    const auto low = bitsAs<__m128>(Int4(__builtin_shufflevector(m, m, 0, 1, 2, 3)));
    const auto high = bitsAs<__m128>(Int4(__builtin_shufflevector(m, m, 4, 5, 6, 7)));
    return static_cast<uint32_t>(_mm_movemask_ps(low) | (_mm_movemask_ps(high) << 4));
#else
    uint32_t bits = 0;
#pragma GCC unroll 8
    for (int32_t k = 0; k < 8; ++k) bits |= static_cast<uint32_t>(m[k] & 1) << k;
    return bits;
#endif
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
    static_assert(N == 8, "the cursors and lengths are kept in one 8-lane vector");
    using V = Lanes<8>::I;
    const V lengths = load<V>(reinterpret_cast<const float*>(lines.length));
    V cursors = load<V>(reinterpret_cast<const float*>(lines.cursor));
    // Most pieces of a small block reach no line's end: one run, and no wrap to look after.
    if (n < leastLane(lengths - cursors)) {
        float* rows[N];
#pragma GCC unroll 8
        for (int32_t k = 0; k < N; ++k) rows[k] = lines.base[k] + lines.cursor[k];
        run(rows, 0, n);
        store(reinterpret_cast<float*>(lines.cursor), cursors + n);
        return;
    }
    const int32_t shortest = lines.shortest;
    for (int32_t done = 0; done < n;) {
        // The samples until the first line wraps.
        int32_t length = std::min(n - done, leastLane(lengths - cursors));
        const int32_t tiled = (length + W - 1) & -W;
        if (tiled != length && tiled <= n - done && tiled + W <= shortest) {
            length = tiled;
#pragma GCC unroll 8
            for (int32_t k = 0; k < N; ++k)
                if (cursors[k] + length > lengths[k])
                    copyTile<W>(lines.base[k], lines.base[k] + lengths[k]);
        }
        float* rows[N];
#pragma GCC unroll 8
        for (int32_t k = 0; k < N; ++k) rows[k] = lines.base[k] + cursors[k];
        run(rows, done, length);
        cursors += length;
        const V wrapped = cursors >= lengths;
        if (anyLane(wrapped)) {
            for (uint32_t m = setLanes(cursors > lengths); m != 0; m &= m - 1) {
                const int32_t k = std::countr_zero(m);
                copyTile<W>(lines.base[k] + lines.length[k], lines.base[k]);
            }
            cursors -= lengths & wrapped;
        }
        done += length;
    }
    store(reinterpret_cast<float*>(lines.cursor), cursors);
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
constexpr float smallestSureTerm = CombLanes::smallestSureTerm;

// The eight combs' settings and stores in lanes for the length of a kernel call, with the
// bounds of the flush decision the lanes keep.
template <int W> struct CombRegisters {
    using F = typename Lanes<W>::F;
    static constexpr int G = tuning::combCount / W;  // groups of W combs
    F d1[G], d2[G], feedback[G], store[G], tinyStore[G];
    F sureReads;                       // the line samples' bound, in every lane
    F rowFeedback[tuning::combCount];  // comb k's feedback in every lane

    [[gnu::always_inline]] explicit CombRegisters(const CombLanes& c) {
#pragma GCC unroll 8
        for (int g = 0; g < G; ++g) {
            d1[g] = load<F>(c.damp1 + g * W);
            d2[g] = load<F>(c.damp2 + g * W);
            feedback[g] = load<F>(c.feedback + g * W);
            store[g] = load<F>(c.store + g * W);
            tinyStore[g] = load<F>(c.tinyStore + g * W);
        }
        // An infinite bound (a damp2 of 0) has every tile looked at closer.
        sureReads = load<F>(c.sureReadLanes);
#pragma GCC unroll 8
        for (int k = 0; k < tuning::combCount; ++k) rowFeedback[k] = load<F>(c.feedbackLanes[k]);
    }
    [[gnu::always_inline]] void save(CombLanes& c) const {
#pragma GCC unroll 8
        for (int g = 0; g < G; ++g) ::store(c.store + g * W, store[g]);
    }
};

// The serial chain: W instants of every comb's store, one after the other. tile[g][j] holds
// the samples read at instant j by the combs of group g, and afterwards their stores.
template <int W, bool Flush>
[[gnu::always_inline]] inline void
combStores(CombRegisters<W>& r, typename Lanes<W>::F (&tile)[CombRegisters<W>::G][W]) {
    constexpr int G = CombRegisters<W>::G;
#pragma GCC unroll 8
    for (int j = 0; j < W; ++j) {
#pragma GCC unroll 8
        for (int g = 0; g < G; ++g) {
            const auto next = step::combStore(tile[g][j], r.store[g], r.d1[g], r.d2[g]);
            r.store[g] = Flush ? flushed<W>(next) : next;
            tile[g][j] = r.store[g];
        }
    }
}

// What a tile needs flushed: nothing (the plain sums are the flushed ones), the writes into the
// lines, or the stores as well (then the chain runs again with the flush in it).
enum class CombFlush { None, Writes, StoresAndWrites };

// The flush decision of a tile whose input or reads were small, from its input and the stores
// the chain gave. Small only through values that are +0.0 is no reason to flush; in silence
// every value is, and one test of all their bits says so.
template <int W>
[[gnu::always_inline]] inline CombFlush
combFlushCloser(const CombRegisters<W>& r, typename Lanes<W>::F in,
                const typename Lanes<W>::F (&stores)[CombRegisters<W>::G][W]) {
    using F = typename Lanes<W>::F;
    using I = typename Lanes<W>::I;
    constexpr int G = CombRegisters<W>::G;
    F lowest[G];  // the smallest magnitude of each lane's stores
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) {
        lowest[g] = magnitude<W>(stores[g][0]);
#pragma GCC unroll 8
        for (int j = 1; j < W; ++j) {
            const F m = magnitude<W>(stores[g][j]);
            lowest[g] = m < lowest[g] ? m : lowest[g];
        }
    }
    I seen[G];
    I seenAll = bitsAs<I>(in);
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) {
        seen[g] = bitsAs<I>(stores[g][0]);
#pragma GCC unroll 8
        for (int j = 1; j < W; ++j) seen[g] |= bitsAs<I>(stores[g][j]);
        seenAll |= seen[g];
    }
    if (!anyBits(seenAll)) return CombFlush::None;
    I tiny = (bitsAs<I>(in) != 0) & (magnitude<W>(in) < smallestExactInput);
    // Stores all of FLT_MIN or more (or all +0.0) are as the flush leaves them.
    I subnormal{};
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) {
        const I nonzero = seen[g] != 0;
        tiny |= (lowest[g] < r.tinyStore[g]) & nonzero;
        subnormal |= (lowest[g] < FLT_MIN) & nonzero;
    }
    if (!anyLane(tiny)) return CombFlush::None;
    return anyLane(subnormal) ? CombFlush::StoresAndWrites : CombFlush::Writes;
}

// Whether every store of a tile reaches 2^-102 / feedback: then every store is normal (its
// flush changes nothing) and every product store x feedback reaches 2^-103, so the write of
// a zero input is normal as well.
template <int W>
[[gnu::always_inline]] inline bool
combStoresReachTheirBound(const CombRegisters<W>& r,
                          const typename Lanes<W>::F (&stores)[CombRegisters<W>::G][W]) {
    using F = typename Lanes<W>::F;
    using I = typename Lanes<W>::I;
    constexpr int G = CombRegisters<W>::G;
    I below{};
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) {
        F lowest = magnitude<W>(stores[g][0]);
#pragma GCC unroll 8
        for (int j = 1; j < W; ++j) {
            const F m = magnitude<W>(stores[g][j]);
            lowest = m < lowest ? m : lowest;
        }
        below |= lowest < r.tinyStore[g];
    }
    return !anyLane(below);
}

// One tile of W instants of the eight combs from instant t of the run: the sum out, the chain,
// the flush decision and the writes back into the lines. Lines are read and written W samples
// of each of W combs at a time, turned so that one vector holds all combs at one instant.
// The comb input is input x gain, the product taken here as the tile reads it. Silent: every
// input of the piece is a zero of either sign (a tail ringing out after the sound stopped);
// the writes are then store x feedback alone, which gives the same bits (so a tile that is not
// silent only for samples whose product is a zero gives them too).
template <int W, bool Silent>
[[gnu::always_inline]] inline void combTile(CombRegisters<W>& r, float* const* rows, int32_t t,
                                            const float* input, float gain, float* sum) {
    using F = typename Lanes<W>::F;
    constexpr int G = CombRegisters<W>::G;
    F tile[G][W];
#pragma GCC unroll 8
    for (int k = 0; k < tuning::combCount; ++k) tile[k / W][k % W] = load<F>(rows[k] + t);
    F s = tile[0][0];
#pragma GCC unroll 8
    for (int k = 1; k < tuning::combCount; ++k) s = s + tile[k / W][k % W];
    store(sum + t, s);
    // The smallest magnitude read, in a tree beside the serial chain (a silent tile looks at
    // its stores instead).
    F read[tuning::combCount];
    if constexpr (!Silent) {
#pragma GCC unroll 8
        for (int k = 0; k < tuning::combCount; ++k) read[k] = magnitude<W>(tile[k / W][k % W]);
#pragma GCC unroll 4
        for (int half = tuning::combCount / 2; half >= 1; half /= 2) {
#pragma GCC unroll 4
            for (int k = 0; k < half; ++k)
                read[k] = read[k + half] < read[k] ? read[k + half] : read[k];
        }
    }
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) transpose(tile[g]);
    // Only the store is serial; what goes back into the lines (store x feedback + input) is
    // computed after turning the stores back, one vector per comb for W instants. The flushes
    // are a rarely taken branch, off the serial chain: the chain runs on the plain sums, and
    // only where an input or a sample read of the tile is small (with a silent input: where a
    // store is) is the tile looked at closer.
    F first[G];
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) first[g] = r.store[g];
    combStores<W, false>(r, tile);
    const F in = Silent ? F{} : load<F>(input + t) * gain;
    bool closer;
    if constexpr (Silent)
        closer = !combStoresReachTheirBound<W>(r, tile);
    else
        closer = anyLane((magnitude<W>(in) < smallestSureTerm) | (read[0] < r.sureReads));
    CombFlush flush = CombFlush::None;
    if (__builtin_expect(closer, 0)) {
        flush = combFlushCloser<W>(r, in, tile);
        if (flush == CombFlush::StoresAndWrites) {
#pragma GCC unroll 8
            for (int g = 0; g < G; ++g) r.store[g] = first[g];
#pragma GCC unroll 8
            for (int k = 0; k < tuning::combCount; ++k) tile[k / W][k % W] = load<F>(rows[k] + t);
#pragma GCC unroll 8
            for (int g = 0; g < G; ++g) transpose(tile[g]);
            combStores<W, true>(r, tile);
        }
    }
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) transpose(tile[g]);
    if (flush == CombFlush::None) {
#pragma GCC unroll 8
        for (int k = 0; k < tuning::combCount; ++k) {
            const F& stored = tile[k / W][k % W];
            store(rows[k] + t, Silent ? stored * r.rowFeedback[k]
                                      : step::combFeed(stored, r.rowFeedback[k], in));
        }
    } else {
#pragma GCC unroll 8
        for (int k = 0; k < tuning::combCount; ++k)
            store(rows[k] + t,
                  flushed<W>(step::combFeed(tile[k / W][k % W], r.rowFeedback[k], in)));
    }
}

// One instant of the eight combs, for the last samples of a run that fill no whole tile:
// the one-sample step lane by lane.
template <int W>
[[gnu::always_inline]] inline float combInstant(CombRegisters<W>& r, float* const* rows, int32_t t,
                                                float input) {
    using F = typename Lanes<W>::F;
    constexpr int G = CombRegisters<W>::G;
    float s = 0.0f;
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) {
        F out;
#pragma GCC unroll 8
        for (int k = 0; k < W; ++k) out[k] = rows[g * W + k][t];
        r.store[g] = flushed<W>(step::combStore(out, r.store[g], r.d1[g], r.d2[g]));
        const F written = flushed<W>(step::combFeed(r.store[g], r.feedback[g], input));
#pragma GCC unroll 8
        for (int k = 0; k < W; ++k) {
            rows[g * W + k][t] = written[k];
            s = (g == 0 && k == 0) ? out[k] : s + out[k];
        }
    }
    return s;
}

// Whether every input sample is a zero of either sign; a sound stops there at the first vector.
template <int W> [[gnu::always_inline]] inline bool silentInput(const float* input, int32_t n) {
    using I = typename Lanes<W>::I;
    // A sounding input answers at its first vector, before the loop is set up.
    if (n >= W && anyBits(I(load<I>(input) << 1))) return false;
    int32_t t = n >= W ? W : 0;
    for (; t + W <= n; t += W)
        if (anyBits(I(load<I>(input + t) << 1))) return false;
    for (; t < n; ++t)
        if ((std::bit_cast<uint32_t>(input[t]) << 1) != 0) return false;
    return true;
}

// The eight combs over a piece, in the runs between wraps: whole tiles, then the samples left.
template <int W, bool Silent>
[[gnu::always_inline]] inline void combRuns(CombRegisters<W>& r, CombLanes& c,
                                            const float* pieceInput, float gain, float* pieceSum,
                                            int32_t frames) {
    eachRun<W>(c.lines, frames, [&](float* const* rows, int32_t at, int32_t n) LRM_INLINE_LAMBDA {
        const float* input = pieceInput + at;
        float* sum = pieceSum + at;
        int32_t t = 0;
        for (; t + W <= n; t += W) combTile<W, Silent>(r, rows, t, input, gain, sum);
        for (; t < n; ++t) sum[t] = combInstant<W>(r, rows, t, input[t] * gain);
    });
}

// The one-pole store of every comb is a serial chain through time, so the combs go side by
// side in lanes, a tile of W instants at a time. Every product and sum is the one-sample
// step's, in its order. The combs hear input x gain; a zero input gives a zero product, so
// the input is looked at for silence unscaled.
template <int W>
[[gnu::always_inline]] inline void combsBody(CombLanes& c, const float* pieceInput, float gain,
                                             float* pieceSum, int32_t frames) {
    CombRegisters<W> r(c);
    if (silentInput<W>(pieceInput, frames))
        combRuns<W, true>(r, c, pieceInput, gain, pieceSum, frames);
    else
        combRuns<W, false>(r, c, pieceInput, gain, pieceSum, frames);
    r.save(c);
}

}  // namespace
