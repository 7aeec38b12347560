// The all-passes and the wet mix of a channel in one loop: each vector goes through the four
// all-passes and straight on into the gate, the wet gain and the mix while it is in a
// register, so the tank's output is neither stored nor loaded again.
#pragma once

#include <cmath>

#include "engine/kernels/AllpassKernels.h"
#include "engine/kernels/KernelTable.h"
#include "engine/kernels/Lanes.h"
#include "engine/kernels/MixKernels.h"

namespace {

template <int W, bool PerSample, bool Replacing, bool Plain>
[[gnu::always_inline]] inline bool allpassesMixBody(const AllpassLanes& a, const WetMix& mix,
                                                    int32_t n) {
    using F = typename Lanes<W>::F;
    using I = typename Lanes<W>::I;
    const AllpassRun<W> run(a);
    // A copy of its own, which no store of the loop can reach: the gains and buffers stay in
    // registers.
    const WetMix m = mix;
    const float* acc = m.acc;
    I found{};
    int32_t t = 0;
    if (run.vectors) {
#pragma GCC unroll 2
        for (; t + W <= n; t += W) {
            const F tank = run.vector(load<F>(acc + t), t);
            found |= nonFiniteLanes<W>(mixVector<W, PerSample, Replacing, Plain>(m, t, tank));
        }
    }
    bool any = anyLane(found);
    for (; t < n; ++t) {
        const float wet = mixOne<PerSample, Replacing, Plain>(m, t, run.one(acc[t], t));
        any = any || !std::isfinite(wet);
    }
    return any;
}

// The all-passes over m.acc, then the mix; where the wet part must be kept in acc, as two
// loops.
template <int W>
[[gnu::always_inline]] inline bool allpassesMixAny(const AllpassLanes& a, const WetMix& m,
                                                   bool replacing, int32_t n) {
    if (m.keepWet) {
        allpassesBody<W>(a, m.acc, n);
        return mixWetAny<W>(m, replacing, n);
    }
    return mixCase(m, replacing,
                   [&]<bool PerSample, bool Replacing, bool Plain>() LRM_INLINE_LAMBDA {
                       return allpassesMixBody<W, PerSample, Replacing, Plain>(a, m, n);
                   });
}

}  // namespace
