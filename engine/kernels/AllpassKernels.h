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
//
// The lanes' pointers at the piece's first sample and the feedbacks, held in registers over
// a loop.
template <int W> struct AllpassRun {
    using F = typename Lanes<W>::F;
    const float* reads[tuning::allpassCount];
    float* writes[tuning::allpassCount];
    float feedback[tuning::allpassCount];
    bool vectors;  // whether the lines are long enough for lanes across time

    [[gnu::always_inline]] explicit AllpassRun(const AllpassLanes& a) : vectors(a.shortest >= W) {
#pragma GCC unroll 4
        for (int k = 0; k < tuning::allpassCount; ++k) {
            reads[k] = a.reads[k] + a.done;
            writes[k] = a.writes[k] + a.done;
            feedback[k] = a.feedback[k];
        }
    }
    // The four in series on the vector of instants t to t + W - 1.
    [[gnu::always_inline]] F vector(F x, int32_t t) const {
#pragma GCC unroll 4
        for (int k = 0; k < tuning::allpassCount; ++k) {
            const F delayed = flushed<W>(load<F>(reads[k] + t));
            store(writes[k] + t, step::allpassFeed(delayed, feedback[k], x));
            x = step::allpassOut(delayed, x);
        }
        return x;
    }
    // The four in series on instant t alone.
    [[gnu::always_inline]] float one(float x, int32_t t) const {
#pragma GCC unroll 4
        for (int k = 0; k < tuning::allpassCount; ++k) {
            const float delayed = flushedOne(reads[k][t]);
            writes[k][t] = step::allpassFeed(delayed, feedback[k], x);
            x = step::allpassOut(delayed, x);
        }
        return x;
    }
};

template <int W>
[[gnu::always_inline]] inline void allpassesBody(const AllpassLanes& a, float* acc, int32_t n) {
    using F = typename Lanes<W>::F;
    const AllpassRun<W> run(a);
    int32_t t = 0;
    if (run.vectors) {
#pragma GCC unroll 2
        for (; t + W <= n; t += W) store(acc + t, run.vector(load<F>(acc + t), t));
    }
    for (; t < n; ++t) acc[t] = run.one(acc[t], t);
}

}  // namespace
