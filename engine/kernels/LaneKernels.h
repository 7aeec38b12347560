// Every kernel of KernelTable, written once for any lane count on the compiler's generic
// vectors, one header per stage:
//   Lanes.h           vector types and lane helpers (LRM_LANE_MASKS_SSE2 picks SSE2's masks)
//   CombKernels.h     the eight combs of a channel (lines run in tiles between wraps)
//   AllpassKernels.h  the four all-passes in series
//   AllpassMixKernels.h  the all-passes and the wet mix in one loop
//   InputKernels.h    cross-feed and input filters, one channel or both side by side
//   GateKernels.h     one gate or a stereo pair
//   InputGateKernels.h  both channels' input stages and both gates in one loop
//   MixKernels.h      the checked input copy, the pre-delay and the wet mix
// Each table's source includes this umbrella and wraps the bodies in its own functions
// (LRM_KERNEL_TABLE below), compiled for its processor: everything the stage headers define
// is internal to that source. A variant with code of its own (a wider comb kernel, say) writes
// it in a header of its own beside these and puts its entry into the table it defines.
#pragma once

#include "engine/blocks/DelayLine.h"
#include "engine/kernels/AllpassKernels.h"
#include "engine/kernels/AllpassMixKernels.h"
#include "engine/kernels/CombKernels.h"
#include "engine/kernels/GateKernels.h"
#include "engine/kernels/InputGateKernels.h"
#include "engine/kernels/InputKernels.h"
#include "engine/kernels/KernelTable.h"
#include "engine/kernels/MixKernels.h"

// Defines the KernelTable `table` named `label`: every stage's body at `lanes` lanes, in
// functions carrying `attributes` (a target for the processor's encoding, or nothing).
#define LRM_KERNEL_TABLE(table, label, width, attributes)                                          \
    namespace {                                                                                    \
    attributes void input_##table(int32_t stages, InputFilters& f, float mix, const float* own,    \
                                  const float* other, float* x, int32_t n) {                       \
        inputAny(stages, f, mix, own, other, x, n);                                                \
    }                                                                                              \
    attributes void inputPair_##table(int32_t stages, InputFilters (&f)[2], float mix,             \
                                      const float* const own[2], float* const x[2], int32_t n) {   \
        inputPairAny(stages, f, mix, own, x, n);                                                   \
    }                                                                                              \
    attributes bool gate_##table(ChannelGate& g, const float* own, const float* other,             \
                                 float* gains, int32_t n) {                                        \
        return gateAny(g, own, other, gains, n);                                                   \
    }                                                                                              \
    attributes bool gatePair_##table(ChannelGate (&g)[2], const float* left, const float* right,   \
                                     float* const gains[2], int32_t n) {                           \
        return gatePairAny(g, left, right, gains, n);                                              \
    }                                                                                              \
    attributes bool inputGate_##table(int32_t stages, InputFilters& f, float mix,                  \
                                      const float* own, const float* other, float* x,              \
                                      ChannelGate& g, float* gains, int32_t n) {                   \
        return inputGateAny(stages, f, mix, own, other, x, g, gains, n);                           \
    }                                                                                              \
    attributes bool inputGatesPair_##table(int32_t stages, InputFilters (&f)[2], float mix,        \
                                           const float* const own[2], float* const x[2],           \
                                           ChannelGate (&g)[2], float* const gains[2],             \
                                           int32_t n) {                                            \
        return inputGatesPairAny(stages, f, mix, own, x, g, gains, n);                             \
    }                                                                                              \
    attributes const float* preDelay_##table(PreDelayLine& p, const float* x, float* spare,        \
                                             int32_t n) {                                          \
        return preDelayBody<width>(p, x, spare, n);                                                \
    }                                                                                              \
    attributes void combs_##table(CombLanes& c, const float* input, float gain, float* sum,        \
                                  int32_t n) {                                                     \
        combsBody<width>(c, input, gain, sum, n);                                                  \
    }                                                                                              \
    attributes const float* preDelayCombs_##table(PreDelayLine& p, const float* x, float gain,     \
                                                  float* spare, CombLanes& c, float* sum,          \
                                                  int32_t n) {                                     \
        const float* delayed = preDelayBody<width>(p, x, spare, n);                                \
        combsBody<width>(c, delayed, gain, sum, n);                                                \
        return delayed;                                                                            \
    }                                                                                              \
    attributes void allpasses_##table(const AllpassLanes& a, float* acc, int32_t n) {              \
        allpassesBody<width>(a, acc, n);                                                           \
    }                                                                                              \
    attributes bool allpassesMix_##table(const AllpassLanes& a, const WetMix& m, bool replacing,   \
                                         int32_t n) {                                              \
        return allpassesMixAny<width>(a, m, replacing, n);                                         \
    }                                                                                              \
    attributes bool mixWet_##table(const WetMix& m, bool replacing, int32_t n) {                   \
        return mixWetAny<width>(m, replacing, n);                                                  \
    }                                                                                              \
    attributes bool copyChecked_##table(float* to, const float* from, int32_t n) {                 \
        return copyCheckedBody<width>(to, from, n);                                                \
    }                                                                                              \
    attributes int copyCheckedPair_##table(float* const to[2], const float* const from[2],         \
                                           int32_t n) {                                            \
        return copyCheckedPairBody<width>(to, from, n);                                            \
    }                                                                                              \
    attributes void scale_##table(float* to, const float* from, float gain, int32_t n) {           \
        scaleBody<width>(to, from, gain, n);                                                       \
    }                                                                                              \
    }                                                                                              \
    static_assert(width <= DelayLine::guard, "a tile crosses a line's end by its guard only");     \
    static_assert(width <= CombLanes::widest, "the feedback lanes hold the widest vector");        \
    const KernelTable kernels::table{.name = label,                                                \
                                     .input = input_##table,                                       \
                                     .inputPair = inputPair_##table,                               \
                                     .gate = gate_##table,                                         \
                                     .gatePair = gatePair_##table,                                 \
                                     .inputGate = inputGate_##table,                               \
                                     .inputGatesPair = inputGatesPair_##table,                     \
                                     .preDelay = preDelay_##table,                                 \
                                     .combs = combs_##table,                                       \
                                     .preDelayCombs = preDelayCombs_##table,                       \
                                     .allpasses = allpasses_##table,                               \
                                     .allpassesMix = allpassesMix_##table,                         \
                                     .mixWet = mixWet_##table,                                     \
                                     .copyChecked = copyChecked_##table,                           \
                                     .copyCheckedPair = copyCheckedPair_##table,                   \
                                     .scale = scale_##table};
