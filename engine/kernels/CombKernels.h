// The comb kernel: the eight combs of a channel side by side in lanes, their lines run in
// tiles between wraps.
#pragma once

#include <algorithm>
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

}  // namespace
