// Both channels' combs in one 16-lane vector: lane l is comb l % 8 of channel l / 8, so the
// loop filters' serial chain, the one part of the combs that cannot go wider, is paid once
// for the pair. Built on the lane helpers and the comb kernel's flush rule (Lanes.h,
// CombKernels.h) and included by the AVX-512 table only, whose functions carry the processor's
// target; everything here is internal to that source.
//
// The sixteen lines run in one set of runs; a tile is eight instants of all sixteen combs:
// each comb's eight samples as one half of a vector (channel 0's comb k beside channel 1's),
// turned half by half so that one vector holds every comb at one instant. Every product and
// sum is the one-sample step's, in its order, and the flush rule is combsBody's.
#pragma once

#include <algorithm>
#include <cfloat>

#include "engine/blocks/SampleSteps.h"
#include "engine/kernels/CombKernels.h"
#include "engine/kernels/KernelTable.h"
#include "engine/kernels/Lanes.h"

namespace {

typedef float Floatx16 __attribute__((vector_size(64)));
typedef int32_t Intx16 __attribute__((vector_size(64)));
typedef uint32_t Uintx16 __attribute__((vector_size(64)));

template <> struct Lanes<16> {
    using F = Floatx16;
    using I = Intx16;
};

constexpr int32_t pairCombs = 2 * tuning::combCount;

// The tests of a tile are kept in the lanes' sign bits, not in comparison masks: the bodies
// carry no processor target, and outside it GCC takes a union of two 16-lane comparisons
// apart into single lanes. Lanes where magnitude a is below bound b (both without sign; a
// NaN is above every bound), in their sign bits:
[[gnu::always_inline]] inline Intx16 below(Floatx16 a, Floatx16 b) {
    return bitsAs<Intx16>(a) - bitsAs<Intx16>(b);
}

// Lanes that are not 0, in their sign bits (v | -v, negated as unsigned numbers so that the
// lowest int32 wraps like any other).
[[gnu::always_inline]] inline Intx16 nonzero(Intx16 v) {
    const Uintx16 bits = bitsAs<Uintx16>(v);
    return bitsAs<Intx16>(bits | (0u - bits));
}

// Whether any lane's sign bit is set, and whether any bit of a vector is, folded onto 4 lanes.
[[gnu::always_inline]] inline Int4 folded(Intx16 v) {
    const Int8 half = __builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7) |
                      __builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15);
    return __builtin_shufflevector(half, half, 0, 1, 2, 3) |
           __builtin_shufflevector(half, half, 4, 5, 6, 7);
}

// The sign bits into a mask register and its test, two instructions where folding the vector
// took five. Written out as instructions: the bodies carry no processor target, so the
// builtins are not theirs to call; every kernel that uses these runs where the processor has
// them. Clang (the fuzzing build) takes no 512-bit operand in a function without that target,
// so it folds the vector as before.
[[gnu::always_inline]] inline bool anySign(Intx16 v) {
#if defined(__clang__)
    return anyLane(Int4(folded(v) >> 31));
#else
    bool any;
    __asm__("vpmovd2m %1, %%k7\n\tkortestw %%k7, %%k7" : "=@ccnz"(any) : "v"(v) : "k7");
    return any;
#endif
}

[[gnu::always_inline]] inline bool anyBits(Intx16 v) { return anyBits(folded(v)); }

// Whether any lane of a comparison's mask (all bits or none) is set, for the stages whose
// lanes are instants.
[[gnu::always_inline]] inline bool anyLane(Intx16 m) { return anySign(m); }

// Channel 0's eight values in the low half, channel 1's in the high half, and back.
[[gnu::always_inline]] inline Floatx16 joined(Float8 low, Float8 high) {
    return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

[[gnu::always_inline]] inline Float8 lowHalf(Floatx16 v) {
    return __builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7);
}

[[gnu::always_inline]] inline Float8 highHalf(Floatx16 v) {
    return __builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15);
}

// v in every lane (exactly: adding it to a vector of zeros would make -0.0 into +0.0).
template <class F> [[gnu::always_inline]] inline F splat(float v) {
    F lanes;
#pragma GCC unroll 16
    for (int l = 0; l < int(sizeof(F) / sizeof(float)); ++l) lanes[l] = v;
    return lanes;
}

// transpose(Float8 (&)[8]) in each half at once: after the call the half h of m[j] holds
// element j of the halves h of every former row. Its own inverse.
[[gnu::always_inline]] inline void transposeHalves(Floatx16 (&m)[8]) {
    Floatx16 t[8], s[8];
#pragma GCC unroll 8
    for (int r = 0; r < 8; r += 2) {
        t[r] = __builtin_shufflevector(m[r], m[r + 1], 0, 16, 1, 17, 4, 20, 5, 21, 8, 24, 9, 25, 12,
                                       28, 13, 29);
        t[r + 1] = __builtin_shufflevector(m[r], m[r + 1], 2, 18, 3, 19, 6, 22, 7, 23, 10, 26, 11,
                                           27, 14, 30, 15, 31);
    }
#pragma GCC unroll 8
    for (int r = 0; r < 8; r += 4) {
#pragma GCC unroll 2
        for (int q = 0; q < 2; ++q) {
            s[r + 2 * q] = __builtin_shufflevector(t[r + q], t[r + q + 2], 0, 1, 16, 17, 4, 5, 20,
                                                   21, 8, 9, 24, 25, 12, 13, 28, 29);
            s[r + 2 * q + 1] = __builtin_shufflevector(t[r + q], t[r + q + 2], 2, 3, 18, 19, 6, 7,
                                                       22, 23, 10, 11, 26, 27, 14, 15, 30, 31);
        }
    }
#pragma GCC unroll 8
    for (int r = 0; r < 4; ++r) {
        m[r] = __builtin_shufflevector(s[r], s[r + 4], 0, 1, 2, 3, 16, 17, 18, 19, 8, 9, 10, 11, 24,
                                       25, 26, 27);
        m[r + 4] = __builtin_shufflevector(s[r], s[r + 4], 4, 5, 6, 7, 20, 21, 22, 23, 12, 13, 14,
                                           15, 28, 29, 30, 31);
    }
}

// Both channels' sixteen lines in one set of runs, as eachRun runs one channel's eight: a run
// ends where the first of them wraps, or, where every line holds a tile more than the run, at
// the end of the tile that holds the wrap, the lines that wrap inside it reading and writing
// their first samples through their guards. The cursors move on, back in their channels.
template <class Run>
[[gnu::always_inline]] inline void eachPairRun(CombLanes (&c)[2], int32_t n, Run run) {
    constexpr int32_t K = tuning::combCount;
    constexpr int32_t W = K;  // a tile's instants
    float* base[pairCombs];
    int32_t length[pairCombs], cursor[pairCombs];
#pragma GCC unroll 16
    for (int32_t l = 0; l < pairCombs; ++l) {
        base[l] = c[l / K].lines.base[l % K];
        length[l] = c[l / K].lines.length[l % K];
        cursor[l] = c[l / K].lines.cursor[l % K];
    }
    const int32_t shortest = std::min(c[0].lines.shortest, c[1].lines.shortest);
    for (int32_t done = 0; done < n;) {
        int32_t span = n - done;
#pragma GCC unroll 16
        for (int32_t l = 0; l < pairCombs; ++l) span = std::min(span, length[l] - cursor[l]);
        const int32_t tiled = (span + W - 1) & -W;
        if (tiled != span && tiled <= n - done && tiled + W <= shortest) {
            span = tiled;
#pragma GCC unroll 16
            for (int32_t l = 0; l < pairCombs; ++l)
                if (cursor[l] + span > length[l]) copyTile<W>(base[l], base[l] + length[l]);
        }
        float* rows[pairCombs];
#pragma GCC unroll 16
        for (int32_t l = 0; l < pairCombs; ++l) rows[l] = base[l] + cursor[l];
        run(rows, done, span);
#pragma GCC unroll 16
        for (int32_t l = 0; l < pairCombs; ++l) {
            cursor[l] += span;
            if (cursor[l] >= length[l]) {
                if (cursor[l] > length[l]) copyTile<W>(base[l] + length[l], base[l]);
                cursor[l] -= length[l];
            }
        }
        done += span;
    }
#pragma GCC unroll 16
    for (int32_t l = 0; l < pairCombs; ++l) c[l / K].lines.cursor[l % K] = cursor[l];
}

// The smaller magnitude of a and b lane by lane, without sign, in one instruction (the range
// operation's minimum of magnitudes with the sign cleared) where magnitudes and a comparison
// took three; written out as anySign is. A NaN in either lane gives a NaN, above every bound.
[[gnu::always_inline]] inline Floatx16 smallerMagnitude(Floatx16 a, Floatx16 b) {
#if defined(__clang__)
    // As anySign: magnitudes and a comparison (a NaN in b then gives a's magnitude).
    const Floatx16 ma = magnitude<16>(a);
    const Floatx16 mb = magnitude<16>(b);
    return mb < ma ? mb : ma;
#else
    Floatx16 m;
    __asm__("vrangeps $0x0a, %2, %1, %0" : "=v"(m) : "v"(a), "v"(b));
    return m;
#endif
}

// The smallest magnitude of each lane of v[0 .. N - 1], in a tree.
template <int N> [[gnu::always_inline]] inline Floatx16 lowestMagnitude(const Floatx16 (&v)[N]) {
    static_assert(N >= 2 && (N & (N - 1)) == 0);
    Floatx16 m[N / 2];
#pragma GCC unroll 8
    for (int k = 0; k < N / 2; ++k) m[k] = smallerMagnitude(v[k], v[k + N / 2]);
#pragma GCC unroll 4
    for (int half = N / 4; half >= 1; half /= 2) {
#pragma GCC unroll 4
        for (int k = 0; k < half; ++k) m[k] = smallerMagnitude(m[k], m[k + half]);
    }
    return m[0];
}

// A tile looked at closer (combsBody's rule, for one vector of stores per instant): whether
// its writes need the flush (exact), and whether its stores do too, which runs the chain again.
struct TileFlush {
    bool exact = false;
    bool stores = false;
};

[[gnu::always_inline]] inline TileFlush closerLook(const Floatx16 (&stores)[8], Floatx16 in,
                                                   Floatx16 inMagnitude, Floatx16 tinyStore) {
    TileFlush flush;
    const Floatx16 lowest = lowestMagnitude(stores);
    Intx16 seen = bitsAs<Intx16>(stores[0]);
#pragma GCC unroll 8
    for (int j = 1; j < 8; ++j) seen |= bitsAs<Intx16>(stores[j]);
    // Small only through values that are +0.0 is no reason to flush.
    if (!anyBits(seen | bitsAs<Intx16>(in))) return flush;
    const Intx16 stored = nonzero(seen);
    const Intx16 tiny =
        (nonzero(bitsAs<Intx16>(in)) & below(inMagnitude, splat<Floatx16>(smallestExactInput))) |
        (below(lowest, tinyStore) & stored);
    flush.exact = anySign(tiny);
    flush.stores = flush.exact && anySign(below(lowest, splat<Floatx16>(FLT_MIN)) & stored);
    return flush;
}

// The combs hear input x gain, the product taken as a tile reads it. Silent: every input of
// both channels' piece is a zero of either sign (a tail ringing out), as in the comb kernel:
// the tile then tests its stores instead of its input and reads, and writes store x feedback
// alone, which gives the same bits.
template <bool Silent>
[[gnu::always_inline]] inline void combPairBody(CombLanes (&c)[2], const float* const pieceInput[2],
                                                float gain, float* const pieceSum[2],
                                                int32_t frames) {
    using F = Floatx16;
    using I = Intx16;
    constexpr int32_t K = tuning::combCount;
    F d1, d2, feedback, store_;
#pragma GCC unroll 16
    for (int32_t l = 0; l < pairCombs; ++l) {
        const CombLanes& own = c[l / K];
        d1[l] = own.damp1[l % K];
        d2[l] = own.damp2[l % K];
        feedback[l] = own.feedback[l % K];
        store_[l] = own.store[l % K];
    }
    // The comb kernel's bound on the line samples, the larger of the two channels'.
    const float sureRead = std::max(c[0].sureRead, c[1].sureRead);
    // Taken without sign, as the sign-bit tests need (a store bound larger than needed only
    // makes more tiles exact).
    const F tinyStore = magnitude<16>(0x1p-102f / feedback);
    const F sureReads = splat<F>(sureRead);
    // Row k of a tile: comb k's feedback, channel 0's in the low half, channel 1's in the high.
    F rowFeedback[K];
#pragma GCC unroll 8
    for (int32_t k = 0; k < K; ++k)
        rowFeedback[k] =
            joined(load<Float8>(c[0].feedbackLanes[k]), load<Float8>(c[1].feedbackLanes[k]));

    eachPairRun(c, frames, [&](float* const* rows, int32_t at, int32_t n) LRM_INLINE_LAMBDA {
        const float* input0 = pieceInput[0] + at;
        const float* input1 = pieceInput[1] + at;
        float* sum0 = pieceSum[0] + at;
        float* sum1 = pieceSum[1] + at;
        int32_t t = 0;
        for (; t + K <= n; t += K) {
            F tile[K];
#pragma GCC unroll 8
            for (int32_t k = 0; k < K; ++k)
                tile[k] = joined(load<Float8>(rows[k] + t), load<Float8>(rows[K + k] + t));
            F s = tile[0];
#pragma GCC unroll 8
            for (int32_t k = 1; k < K; ++k) s = s + tile[k];
            store(sum0 + t, lowHalf(s));
            store(sum1 + t, highHalf(s));
            F read{};
            if constexpr (!Silent) read = lowestMagnitude(tile);
            transposeHalves(tile);
            const F first = store_;
#pragma GCC unroll 8
            for (int32_t j = 0; j < K; ++j) {
                store_ = step::combStore(tile[j], store_, d1, d2);
                tile[j] = store_;
            }
            const F in =
                Silent ? F{} : joined(load<Float8>(input0 + t), load<Float8>(input1 + t)) * gain;
            const F inMagnitude = magnitude<16>(in);
            const I small =
                Silent ? below(lowestMagnitude(tile), tinyStore)
                       : below(inMagnitude, splat<F>(smallestSureTerm)) | below(read, sureReads);
            TileFlush flush;
            if (__builtin_expect(anySign(small), 0)) {
                flush = closerLook(tile, in, inMagnitude, tinyStore);
                if (flush.stores) {
                    store_ = first;
#pragma GCC unroll 8
                    for (int32_t k = 0; k < K; ++k)
                        tile[k] = joined(load<Float8>(rows[k] + t), load<Float8>(rows[K + k] + t));
                    transposeHalves(tile);
#pragma GCC unroll 8
                    for (int32_t j = 0; j < K; ++j) {
                        store_ = flushed<16>(step::combStore(tile[j], store_, d1, d2));
                        tile[j] = store_;
                    }
                }
            }
            transposeHalves(tile);
#pragma GCC unroll 8
            for (int32_t k = 0; k < K; ++k) {
                F written = Silent && !flush.exact ? tile[k] * rowFeedback[k]
                                                   : step::combFeed(tile[k], rowFeedback[k], in);
                if (flush.exact) written = flushed<16>(written);
                store(rows[k] + t, lowHalf(written));
                store(rows[K + k] + t, highHalf(written));
            }
        }
        // The last samples of a run that fill no whole tile, one instant at a time.
        for (; t < n; ++t) {
            F out;
#pragma GCC unroll 16
            for (int32_t l = 0; l < pairCombs; ++l) out[l] = rows[l][t];
            store_ = flushed<16>(step::combStore(out, store_, d1, d2));
            const F in = joined(splat<Float8>(input0[t] * gain), splat<Float8>(input1[t] * gain));
            const F written = flushed<16>(step::combFeed(store_, feedback, in));
#pragma GCC unroll 16
            for (int32_t l = 0; l < pairCombs; ++l) rows[l][t] = written[l];
            float s0 = out[0], s1 = out[K];
#pragma GCC unroll 8
            for (int32_t k = 1; k < K; ++k) {
                s0 = s0 + out[k];
                s1 = s1 + out[K + k];
            }
            sum0[t] = s0;
            sum1[t] = s1;
        }
    });
#pragma GCC unroll 16
    for (int32_t l = 0; l < pairCombs; ++l) c[l / K].store[l % K] = store_[l];
}

[[gnu::always_inline]] inline void combPairAny(CombLanes (&c)[2], const float* const input[2],
                                               float gain, float* const sum[2], int32_t frames) {
    if (silentInput<8>(input[0], frames) && silentInput<8>(input[1], frames))
        combPairBody<true>(c, input, gain, sum, frames);
    else
        combPairBody<false>(c, input, gain, sum, frames);
}

}  // namespace
