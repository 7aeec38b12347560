// The all-passes and the wet mix of a channel in one loop: each vector goes through the four
// all-passes and straight on into the gate, the wet gain and the mix while it is in a
// register, so the tank's output is stored only where the wet part is kept (Keep).
#pragma once

#include <cmath>

#include "engine/kernels/AllpassKernels.h"
#include "engine/kernels/KernelTable.h"
#include "engine/kernels/Lanes.h"
#include "engine/kernels/MixKernels.h"

namespace {

template <int W, bool PerSample, bool Replacing, bool Plain, bool Keep>
[[gnu::always_inline]] inline bool allpassesMixBody(const AllpassLanes& a, const WetMix& mix,
                                                    int32_t n) {
    using F = typename Lanes<W>::F;
    using I = typename Lanes<W>::I;
    const AllpassRun<W> run(a);
    // A copy of its own, which no store of the loop can reach: the gains and buffers stay in
    // registers.
    const WetMix m = mix;
    float* acc = m.acc;
    I found{};
    int32_t t = 0;
    if (run.vectors) {
#pragma GCC unroll 2
        for (; t + W <= n; t += W) {
            const F tank = run.vector(load<F>(acc + t), t);
            const F wet = mixVector<W, PerSample, Replacing, Plain>(m, t, tank);
            if constexpr (Keep) store(acc + t, wet);
            found |= nonFiniteLanes<W>(wet);
        }
    }
    bool any = anyLane(found);
    for (; t < n; ++t) {
        const float wet = mixOne<PerSample, Replacing, Plain>(m, t, run.one(acc[t], t));
        if constexpr (Keep) acc[t] = wet;
        any = any || !std::isfinite(wet);
    }
    return any;
}

// The all-passes over m.acc, then the mix (a plain one never keeps the wet part).
template <int W>
[[gnu::always_inline]] inline bool allpassesMixAny(const AllpassLanes& a, const WetMix& m,
                                                   bool replacing, int32_t n) {
    return mixCase(m, replacing,
                   [&]<bool PerSample, bool Replacing, bool Plain>() LRM_INLINE_LAMBDA {
                       if (!Plain && m.keepWet)
                           return allpassesMixBody<W, PerSample, Replacing, Plain, !Plain>(a, m, n);
                       return allpassesMixBody<W, PerSample, Replacing, Plain, false>(a, m, n);
                   });
}

}  // namespace
