// The plain stages around the tank: the input copy that looks for NaN and infinity, the
// pre-delay, and the wet part into the host's outputs.
#pragma once

#include <algorithm>
#include <cmath>

#include "engine/blocks/PreDelayLine.h"
#include "engine/kernels/KernelTable.h"
#include "engine/kernels/Lanes.h"

namespace {

// Lanes holding a NaN or an infinity (all exponent bits set).
template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::I nonFiniteLanes(typename Lanes<W>::F v) {
    using I = typename Lanes<W>::I;
    return (bitsAs<I>(v) & exponentBits) == exponentBits;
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
    bool any = anyLane(found);
    for (; t < n; ++t) {
        to[t] = from[t];
        any = any || !std::isfinite(from[t]);
    }
    return any;
}

// Both channels' copies in one loop, as copyCheckedBody does for each; answers a bit per
// channel (1 the first, 2 the second) whose copy holds a NaN or an infinity.
template <int W>
[[gnu::always_inline]] inline int copyCheckedPairBody(float* const to[2],
                                                      const float* const from[2], int32_t n) {
    using F = typename Lanes<W>::F;
    using I = typename Lanes<W>::I;
    float* const to0 = to[0];
    float* const to1 = to[1];
    const float* const from0 = from[0];
    const float* const from1 = from[1];
    I found0{}, found1{};
    int32_t t = 0;
#pragma GCC unroll 2
    for (; t + W <= n; t += W) {
        const F v0 = load<F>(from0 + t);
        const F v1 = load<F>(from1 + t);
        store(to0 + t, v0);
        store(to1 + t, v1);
        found0 |= nonFiniteLanes<W>(v0);
        found1 |= nonFiniteLanes<W>(v1);
    }
    bool any0 = anyLane(found0), any1 = anyLane(found1);
    for (; t < n; ++t) {
        to0[t] = from0[t];
        to1[t] = from1[t];
        any0 = any0 || !std::isfinite(from0[t]);
        any1 = any1 || !std::isfinite(from1[t]);
    }
    return (any0 ? 1 : 0) | (any1 ? 2 : 0);
}

template <int W>
[[gnu::always_inline]] inline void copyBody(float* to, const float* from, int32_t n) {
    using F = typename Lanes<W>::F;
    int32_t t = 0;
#pragma GCC unroll 4
    for (; t + W <= n; t += W) store(to + t, load<F>(from + t));
    for (; t < n; ++t) to[t] = from[t];
}

template <int W>
[[gnu::always_inline]] inline void scaleBody(float* to, const float* from, float gain, int32_t n) {
    using F = typename Lanes<W>::F;
    int32_t t = 0;
#pragma GCC unroll 4
    for (; t + W <= n; t += W) store(to + t, load<F>(from + t) * gain);
    for (; t < n; ++t) to[t] = from[t] * gain;
}

// The pre-delay over a piece of n samples: its input into the line first, then where the
// line's n outputs lie (unscaled: the combs scale them as they read them). The line holds a
// piece more than the longest delay, so the input overwrites none of the samples still to be
// read. The outputs are read where they lie, unless they meet the line's end: then they are
// copied into spare in one run.
template <int W>
[[gnu::always_inline]] inline const float* preDelayBody(PreDelayLine& pre, const float* x,
                                                        float* spare, int32_t n) {
    DelayLine& line = pre.line;
    float* buffer = line.data();
    const int32_t length = line.length();
    const int32_t write = line.cursor();
    const int32_t head = std::min(n, length - write);
    copyBody<W>(buffer + write, x, head);
    if (head < n) copyBody<W>(buffer, x + head, n - head);
    line.advanceBy(n);
    const int32_t read = pre.readIndex;
    const int32_t untilEnd = length - read;
    if (n < untilEnd) {
        pre.readIndex = read + n;
        return buffer + read;
    }
    pre.readIndex = n - untilEnd;
    if (n == untilEnd) return buffer + read;
    copyBody<W>(spare, buffer + read, untilEnd);
    copyBody<W>(spare + untilEnd, buffer, n - untilEnd);
    return spare;
}

// Plain: no gain but 1 anywhere (the gate's, the wet one, the dry one when replacing) and the
// wet part not kept: then wet = acc exactly, as a product with 1 gives its factor back.
// The mix of the tank's output on the vector of instants t to t + W - 1: the output written,
// the wet part answered.
template <int W, bool PerSample, bool Replacing, bool Plain>
[[gnu::always_inline]] inline typename Lanes<W>::F mixVector(const WetMix& m, int32_t t,
                                                             typename Lanes<W>::F tank) {
    using F = typename Lanes<W>::F;
    F wet = tank;
    if constexpr (!Plain) wet = (PerSample ? tank * load<F>(m.gains + t) : tank * m.gain) * m.wet;
    F mixed;
    if constexpr (Replacing && Plain) mixed = load<F>(m.own + t) + wet;
    if constexpr (Replacing && !Plain) mixed = m.dry * load<F>(m.own + t) + wet;
    if constexpr (!Replacing) mixed = load<F>(m.out + t) + wet;
    store(m.out + t, mixed);
    return wet;
}

// The same on instant t alone.
template <bool PerSample, bool Replacing, bool Plain>
[[gnu::always_inline]] inline float mixOne(const WetMix& m, int32_t t, float tank) {
    const float wet = Plain ? tank : (tank * (PerSample ? m.gains[t] : m.gain)) * m.wet;
    m.out[t] = Replacing ? (Plain ? m.own[t] : m.dry * m.own[t]) + wet : m.out[t] + wet;
    return wet;
}

template <int W, bool PerSample, bool Replacing, bool Plain>
[[gnu::always_inline]] inline bool mixWetBody(const WetMix& m, int32_t n) {
    using F = typename Lanes<W>::F;
    using I = typename Lanes<W>::I;
    float* acc = m.acc;
    I found{};
    int32_t t = 0;
#pragma GCC unroll 4
    for (; t + W <= n; t += W) {
        const F wet = mixVector<W, PerSample, Replacing, Plain>(m, t, load<F>(acc + t));
        if constexpr (!Plain) store(acc + t, wet);
        found |= nonFiniteLanes<W>(wet);
    }
    bool any = anyLane(found);
    for (; t < n; ++t) {
        const float wet = mixOne<PerSample, Replacing, Plain>(m, t, acc[t]);
        if constexpr (!Plain) acc[t] = wet;
        any = any || !std::isfinite(wet);
    }
    return any;
}

// Calls body.template operator()<PerSample, Replacing, Plain>() for the mix m asks for.
template <class Body>
[[gnu::always_inline]] inline bool mixCase(const WetMix& m, bool replacing, Body body) {
    if (m.gains != nullptr)
        return replacing ? body.template operator()<true, true, false>()
                         : body.template operator()<true, false, false>();
    const bool plain = !m.keepWet && m.gain == 1.0f && m.wet == 1.0f;
    if (replacing)
        return plain && m.dry == 1.0f ? body.template operator()<false, true, true>()
                                      : body.template operator()<false, true, false>();
    return plain ? body.template operator()<false, false, true>()
                 : body.template operator()<false, false, false>();
}

template <int W>
[[gnu::always_inline]] inline bool mixWetAny(const WetMix& m, bool replacing, int32_t n) {
    return mixCase(m, replacing,
                   [&]<bool PerSample, bool Replacing, bool Plain>() LRM_INLINE_LAMBDA {
                       return mixWetBody<W, PerSample, Replacing, Plain>(m, n);
                   });
}

}  // namespace
