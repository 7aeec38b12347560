// The all-pass kernel: the four all-passes of a channel in series, lanes across time.
#pragma once

#include "engine/blocks/SampleSteps.h"
#include "engine/kernels/KernelTable.h"
#include "engine/kernels/Lanes.h"

namespace {

// An all-pass reads only what it wrote a whole line ago, and its line lies straight in
// memory, so with lines of a vector or more every instant of a vector is independent: lanes
// go across time. The four run one after the other on each vector, which stays in a register
// between them. Shorter lines take one sample at a time.
template <int W>
[[gnu::always_inline]] inline void allpassesBody(const AllpassLanes& a, float* acc, int32_t n) {
    using F = typename Lanes<W>::F;
    const float* reads[tuning::allpassCount];
    float* writes[tuning::allpassCount];
    float feedback[tuning::allpassCount];
#pragma GCC unroll 4
    for (int k = 0; k < tuning::allpassCount; ++k) {
        reads[k] = a.reads[k] + a.done;
        writes[k] = a.writes[k] + a.done;
        feedback[k] = a.feedback[k];
    }
    int32_t t = 0;
    if (a.shortest >= W) {
#pragma GCC unroll 2
        for (; t + W <= n; t += W) {
            F x = load<F>(acc + t);
#pragma GCC unroll 4
            for (int k = 0; k < tuning::allpassCount; ++k) {
                const F delayed = flushed<W>(load<F>(reads[k] + t));
                store(writes[k] + t, step::allpassFeed(delayed, feedback[k], x));
                x = step::allpassOut(delayed, x);
            }
            store(acc + t, x);
        }
    }
    for (; t < n; ++t) {
        float x = acc[t];
#pragma GCC unroll 4
        for (int k = 0; k < tuning::allpassCount; ++k) {
            const float delayed = flushedOne(reads[k][t]);
            writes[k][t] = step::allpassFeed(delayed, feedback[k], x);
            x = step::allpassOut(delayed, x);
        }
        acc[t] = x;
    }
}

}  // namespace
