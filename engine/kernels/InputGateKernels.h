// Input stages and gates in one loop: both channels' beside both gates, or one channel's
// beside its gate. The gates hear the raw inputs and the filters filter those same inputs, so
// the two serial chains (the filters' biquads, the gates' envelopes) are independent: stepped
// side by side, each instant's steps of one overlap the other's latency instead of waiting
// for it.
#pragma once

#include "engine/kernels/GateKernels.h"
#include "engine/kernels/InputKernels.h"

namespace {

// The body for `stages`: separate(<Cross, High, Low>) where at most one filter runs, else
// chain(<Cross>), the two filters as one staggered chain.
template <class Separate, class Chain>
[[gnu::always_inline]] inline bool byStages(int32_t stages, Separate separate, Chain chain) {
    switch (stages & 7) {
    case 1: return separate.template operator()<true, false, false>();
    case 2: return separate.template operator()<false, true, false>();
    case 3: return separate.template operator()<true, true, false>();
    case 4: return separate.template operator()<false, false, true>();
    case 5: return separate.template operator()<true, false, true>();
    case 6: return chain.template operator()<false>();
    case 7: return chain.template operator()<true>();
    default: return separate.template operator()<false, false, false>();
    }
}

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
    return byStages(stages, pair, chain);
}

// One channel's stages beside its gate, which hears |own| + |other| (|own| alone when other is
// null).
template <class Steps>
[[gnu::always_inline]] inline bool inputGateBody(Steps steps, InputFilters& f, ChannelGate& gate,
                                                 const float* own, const float* other, float* gains,
                                                 int32_t n) {
    float* const out[1] = {gains};
    const bool moved = other != nullptr ? gatesBody<1, true>(&gate, own, other, out, n, steps)
                                        : gatesBody<1, false>(&gate, own, nullptr, out, n, steps);
    steps.finish(f);
    return moved;
}

[[gnu::always_inline]] inline bool inputGateAny(int32_t stages, InputFilters& f, float mix,
                                                const float* own, const float* other, float* x,
                                                ChannelGate& gate, float* gains, int32_t n) {
    auto one = [&]<bool Cross, bool High, bool Low>() LRM_INLINE_LAMBDA {
        return inputGateBody(OneSteps<Cross, High, Low>(f, mix, own, other, x), f, gate, own, other,
                             gains, n);
    };
    auto chain = [&]<bool Cross>() LRM_INLINE_LAMBDA {
        // Without cross-feed the chain's spare lanes repeat the channel's own input.
        return inputGateBody(AloneChainSteps<Cross>(f, mix, own, Cross ? other : own, x, n), f,
                             gate, own, other, gains, n);
    };
    return byStages(stages, one, chain);
}

}  // namespace
