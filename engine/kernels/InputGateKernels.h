// Both channels' input stages and both gates in one loop. The gates hear the raw inputs and
// the filters filter those same inputs, so the two serial chains (the filters' biquads, the
// gates' envelopes) are independent: stepped side by side, each instant's steps of one
// overlap the other's latency instead of waiting for it.
#pragma once

#include "engine/kernels/GateKernels.h"
#include "engine/kernels/InputKernels.h"

namespace {

template <class Steps>
[[gnu::always_inline]] inline bool
inputGatesBody(Steps steps, InputFilters (&f)[2], ChannelGate (&gates)[2],
               const float* const own[2], float* const gains[2], int32_t n) {
    const bool moved = gatesBody<2, true>(gates, own[0], own[1], gains, n, steps);
    steps.finish(f);
    return moved;
}

[[gnu::always_inline]] inline bool inputGatesPairAny(int32_t stages, InputFilters (&f)[2],
                                                     float mix, const float* const own[2],
                                                     float* const x[2], ChannelGate (&gates)[2],
                                                     float* const gains[2], int32_t n) {
    auto pair = [&]<bool Cross, bool High, bool Low>() LRM_INLINE_LAMBDA {
        return inputGatesBody(PairSteps<Cross, High, Low>(f, mix, own, x), f, gates, own, gains, n);
    };
    auto chain = [&]<bool Cross>() LRM_INLINE_LAMBDA {
        return inputGatesBody(ChainSteps<Cross, true>(f, mix, own, x, n), f, gates, own, gains, n);
    };
    switch (stages & 7) {
    case 1: return pair.template operator()<true, false, false>();
    case 2: return pair.template operator()<false, true, false>();
    case 3: return pair.template operator()<true, true, false>();
    case 4: return pair.template operator()<false, false, true>();
    case 5: return pair.template operator()<true, false, true>();
    case 6: return chain.template operator()<false>();
    case 7: return chain.template operator()<true>();
    default: return pair.template operator()<false, false, false>();
    }
}

}  // namespace
