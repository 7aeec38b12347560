// The arithmetic of one sample of each recursive stage, written once: the one-sample steps of
// the blocks (CombFilter, AllpassFilter, BiquadFilter, ChannelGate) and the kernels that run
// many lanes at a time take their products and sums from here, so that every path has the
// same order of operations and so the same bits. V is a float (or double for the gate) or
// one of the compiler's vectors of them; a scalar mixes with a vector lane by lane.
#pragma once

#include "engine/blocks/Flush.h"

namespace step {

// The comb's loop filter: its new store from the line's output.
template <class V, class S>
[[gnu::always_inline]] inline V combStore(V out, V store, S damp1, S damp2) {
    return out * damp2 + store * damp1;
}

// What the comb writes back into its line.
template <class V, class S, class In>
[[gnu::always_inline]] inline V combFeed(V store, S feedback, In input) {
    return store * feedback + input;
}

// What the all-pass writes back into its line, and what it gives out.
template <class V, class S>
[[gnu::always_inline]] inline V allpassFeed(V delayed, S feedback, V input) {
    return delayed * feedback + input;
}

template <class V> [[gnu::always_inline]] inline V allpassOut(V delayed, V input) {
    return delayed - input;
}

// The input filters' output before the flush (direct form I, b2 equal to b0).
template <class V, class S>
[[gnu::always_inline]] inline V biquadSum(V x, V x1, V x2, V y1, V y2, S b0, S b1, S a1, S a2) {
    return b0 * (x + x2) + b1 * x1 - a1 * y1 - a2 * y2;
}

// Whether an output may be one the flush or the quiet rule changes: a non-zero value under
// the quiet level. Rarely true but in silence, so the filters look closer only then (a -0.0
// left unflushed changes no later sum). A truth value per lane.
template <class V> [[gnu::always_inline]] inline auto biquadMayFallQuiet(V y) {
    return (y != 0.0f) & (y < filterQuietLevel) & (y > -filterQuietLevel);
}

// The quiet rule of filterFallsQuiet, lane by lane, for an output already flushed.
template <class V> [[gnu::always_inline]] inline auto biquadFallsQuiet(V x, V x1, V x2, V y, V y1) {
    return (x == 0.0f) & (x1 == 0.0f) & (x2 == 0.0f) & (y != 0.0f) & (y < filterQuietLevel) &
           (y > -filterQuietLevel) & (y1 < filterQuietLevel) & (y1 > -filterQuietLevel);
}

// One of the gate's envelopes (float64), before its flush.
template <class D, class L>
[[gnu::always_inline]] inline D envelope(D keep, D env, D take, L level) {
    return keep * env + take * level;
}

}  // namespace step
