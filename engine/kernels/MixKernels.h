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

// The pre-delay as a whole piece: the output trails the input by delay = d + 1 samples, so
// its first min(n, delay) samples come from the line and the rest from this piece's own input;
// then the piece's input goes into the line. Exact for pieces up to the line's length.
template <int W>
[[gnu::always_inline]] inline void preDelayBody(PreDelayLine& pre, const float* x, float gain,
                                                float* out, int32_t n) {
    DelayLine& line = pre.line;
    float* buffer = line.data();
    const int32_t length = line.length();
    const int32_t write = line.cursor();
    int32_t delay = write - pre.readIndex;
    if (delay <= 0) delay += length;

    const int32_t fromLine = std::min(n, delay);
    int32_t read = pre.readIndex;
    for (int32_t done = 0; done < fromLine;) {
        const int32_t run = std::min(fromLine - done, length - read);
        scaleBody<W>(out + done, buffer + read, gain, run);
        done += run;
        read += run;
        if (read == length) read = 0;
    }
    if (fromLine < n) scaleBody<W>(out + fromLine, x, gain, n - fromLine);

    int32_t at = write;
    for (int32_t done = 0; done < n;) {
        const int32_t run = std::min(n - done, length - at);
        copyBody<W>(buffer + at, x + done, run);
        done += run;
        at += run;
        if (at == length) at = 0;
    }
    pre.readIndex += n;
    if (pre.readIndex >= length) pre.readIndex -= length;
    line.advanceBy(n);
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
