// The input kernels: cross-feed, high-pass and low-pass of one channel, or of both channels
// side by side in the lanes of one vector.
#pragma once

#include <array>

#include "engine/blocks/BiquadFilter.h"
#include "engine/blocks/InputFilters.h"
#include "engine/blocks/SampleSteps.h"
#include "engine/kernels/Lanes.h"

namespace {

// One channel's input stages as plain numbers, one instant at a time (at(t) for t from 0 on,
// then finish): the filters' one-sample steps on copies held in registers for the run.
template <bool Cross, bool High, bool Low> struct OneSteps {
    BiquadFilter high, low;
    const float* own;
    const float* other;
    float* x;
    float mix;

    [[gnu::always_inline]] OneSteps(const InputFilters& f, float mix_, const float* own_,
                                    const float* other_, float* x_)
        : high(f.highPass),
          low(f.lowPass),
          own(own_),
          other(other_),
          x(x_),
          mix(mix_) {}
    [[gnu::always_inline]] void at(int32_t t) {
        float v = own[t];
        if constexpr (Cross) v = v + mix * other[t];
        if constexpr (High) v = high.step(v);
        if constexpr (Low) v = low.step(v);
        x[t] = v;
    }
    [[gnu::always_inline]] void finish(InputFilters& f) const {
        f.highPass = high;
        f.lowPass = low;
    }
};

template <bool Cross, bool High, bool Low>
[[gnu::always_inline]] inline void inputBody(InputFilters& filters, float mix, const float* own,
                                             const float* other, float* x, int32_t n) {
    OneSteps<Cross, High, Low> steps(filters, mix, own, other, x);
    for (int32_t t = 0; t < n; ++t) steps.at(t);
    steps.finish(filters);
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
        y = bitsAs<Float4>(bitsAs<Int4>(y) & ~fallen);
        y1 = bitsAs<Float4>(bitsAs<Int4>(y1) & ~fallen);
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

    [[gnu::always_inline]] BiquadLanes(const InputFilters (&f)[2], BiquadFilter InputFilters::*a,
                                       BiquadFilter InputFilters::*b) {
        auto join = [&](float BiquadFilter::*v) LRM_INLINE_LAMBDA {
            return Float4{(f[0].*a).*v, (f[1].*a).*v, (f[0].*b).*v, (f[1].*b).*v};
        };
        x1 = join(&BiquadFilter::x1), x2 = join(&BiquadFilter::x2);
        y1 = join(&BiquadFilter::y1), y2 = join(&BiquadFilter::y2);
        b0 = join(&BiquadFilter::b0), b1 = join(&BiquadFilter::b1);
        a1 = join(&BiquadFilter::a1), a2 = join(&BiquadFilter::a2);
    }
    [[gnu::always_inline]] Float4 step(Float4 x) {
        return biquadLanes(x, x1, x2, y1, y2, b0, b1, a1, a2);
    }
    // The memory of lanes `from` and from + 1 back into filter `which` of both channels.
    [[gnu::always_inline]] void save(InputFilters (&f)[2], BiquadFilter InputFilters::*which,
                                     int from) const {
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

// Both channels' input stages, one instant at a time (at(t) for t from 0 on, then finish):
// the two channels' filter chains are independent, so one vector carries both and each
// serial chain's latency is paid once for the pair.
template <bool Cross, bool High, bool Low> struct PairSteps {
    BiquadLanes high, low;
    const float* in0;
    const float* in1;
    float* out0;
    float* out1;
    float mix;

    [[gnu::always_inline]] PairSteps(const InputFilters (&f)[2], float mix_,
                                     const float* const own[2], float* const x[2])
        : high(f, &InputFilters::highPass, &InputFilters::highPass),
          low(f, &InputFilters::lowPass, &InputFilters::lowPass),
          in0(own[0]),
          in1(own[1]),
          out0(x[0]),
          out1(x[1]),
          mix(mix_) {}
    [[gnu::always_inline]] void at(int32_t t) {
        Float4 v = pairInput<Cross>(in0, in1, mix, t);
        if constexpr (High) v = high.step(v);
        if constexpr (Low) v = low.step(v);
        out0[t] = v[0];
        out1[t] = v[1];
    }
    [[gnu::always_inline]] void finish(InputFilters (&f)[2]) const {
        if constexpr (High) high.save(f, &InputFilters::highPass, 0);
        if constexpr (Low) low.save(f, &InputFilters::lowPass, 0);
    }
};

template <bool Cross, bool High, bool Low>
[[gnu::always_inline]] inline void inputPairBody(InputFilters (&f)[2], float mix,
                                                 const float* const own[2], float* const x[2],
                                                 int32_t n) {
    PairSteps<Cross, High, Low> steps(f, mix, own, x);
    for (int32_t t = 0; t < n; ++t) steps.at(t);
    steps.finish(f);
}

// Lanes 0 and 1 from a, lanes 2 and 3 from b.
[[gnu::always_inline]] inline Float4 highFromLowFrom(Float4 a, Float4 b) {
    return __builtin_shufflevector(a, b, 0, 1, 6, 7);
}

// Both filters of both channels in one vector: lanes 0 and 1 the high-pass of channels 0
// and 1, lanes 2 and 3 their low-pass, one sample behind, fed with what the high-pass lanes
// gave one step before. The first step (on construction) runs only the high-pass lanes, a
// last one (finish) only the low-pass lanes; in between every step (next(t), t from 1 to
// n - 1) serves all four.
// Without Both, only channel 0's output and memory are kept: one channel alone runs its two
// filters as one chain too.
template <bool Cross, bool Both> struct ChainSteps {
    BiquadLanes chain;
    const float* in0;
    const float* in1;
    float* out0;
    float* out1;
    float mix;
    int32_t n;
    Float4 v, y;

    [[gnu::always_inline]] ChainSteps(const InputFilters (&f)[2], float mix_,
                                      const float* const own[2], float* const x[2], int32_t n_)
        : chain(f, &InputFilters::highPass, &InputFilters::lowPass),
          in0(own[0]),
          in1(own[1]),
          out0(x[0]),
          out1(x[1]),
          mix(mix_),
          n(n_) {
        // The low-pass lanes compute nothing of use and keep their state.
        const BiquadLanes lowState(f, &InputFilters::lowPass, &InputFilters::lowPass);
        v = pairInput<Cross>(in0, in1, mix, 0);
        y = chain.step(v);
        chain.x1 = highFromLowFrom(chain.x1, lowState.x1);
        chain.x2 = highFromLowFrom(chain.x2, lowState.x2);
        chain.y1 = highFromLowFrom(chain.y1, lowState.y1);
        chain.y2 = highFromLowFrom(chain.y2, lowState.y2);
    }
    [[gnu::always_inline]] void next(int32_t t) {
        v = __builtin_shufflevector(pairInput<Cross>(in0, in1, mix, t), y, 0, 1, 4, 5);
        y = chain.step(v);
        out0[t - 1] = y[2];
        if constexpr (Both) out1[t - 1] = y[3];
    }
    // Beside instant t of another loop over [0, n): the chain's step t + 1.
    [[gnu::always_inline]] void at(int32_t t) {
        if (t + 1 < n) next(t + 1);
    }
    // Last step: the high-pass lanes keep their state.
    [[gnu::always_inline]] void finish(InputFilters (&f)[2]) {
        chain.save(f, &InputFilters::highPass, 0);
        v = __builtin_shufflevector(v, y, 0, 1, 4, 5);
        y = chain.step(v);
        out0[n - 1] = y[2];
        if constexpr (Both) out1[n - 1] = y[3];
        chain.save(f, &InputFilters::lowPass, 2);
    }
};

template <bool Cross, bool Both>
[[gnu::always_inline]] inline void inputChainBody(InputFilters (&f)[2], float mix,
                                                  const float* const own[2], float* const x[2],
                                                  int32_t n) {
    ChainSteps<Cross, Both> steps(f, mix, own, x, n);
    // Two steps per turn let the state move between registers without copies.
#pragma GCC unroll 2
    for (int32_t t = 1; t < n; ++t) steps.next(t);
    steps.finish(f);
}

// One channel's two filters as the chain of both channels' (lanes 1 and 3 repeat its
// filters on the other input, and are dropped).
template <bool Cross> struct AloneChainSteps {
    ChainSteps<Cross, false> chain;

    [[gnu::always_inline]] AloneChainSteps(const InputFilters& f, float mix, const float* own,
                                           const float* other, float* x, int32_t n)
        : chain({f, f}, mix, std::array<const float*, 2>{own, other}.data(),
                std::array<float*, 2>{x, x}.data(), n) {}
    [[gnu::always_inline]] void next(int32_t t) { chain.next(t); }
    [[gnu::always_inline]] void at(int32_t t) { chain.at(t); }
    [[gnu::always_inline]] void finish(InputFilters& f) {
        InputFilters both[2] = {f, f};
        chain.finish(both);
        f = both[0];
    }
};

template <bool Cross>
[[gnu::always_inline]] inline void inputChainAlone(InputFilters& f, float mix, const float* own,
                                                   const float* other, float* x, int32_t n) {
    AloneChainSteps<Cross> steps(f, mix, own, other, x, n);
#pragma GCC unroll 2
    for (int32_t t = 1; t < n; ++t) steps.next(t);
    steps.finish(f);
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

}  // namespace
