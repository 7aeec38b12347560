// The gate kernels: one gate, or both gates of a stereo pair, over a piece; the envelopes run
// every sample, the decisions only where one of them can change something.
#pragma once

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "engine/blocks/ChannelGate.h"
#include "engine/blocks/Flush.h"
#include "engine/blocks/GateRamp.h"
#include "engine/blocks/SampleSteps.h"
#include "engine/kernels/Lanes.h"

namespace {

// The gates' numbers for N of them side by side: a double per gate for one, a vector of two
// for a pair, and a truth value per gate to match.
template <int N> struct GateLanes;

template <> struct GateLanes<1> {
    using D = double;
    using M = bool;
    [[gnu::always_inline]] static D gather(const GateRamp* r, double GateRamp::*v) {
        return r[0].*v;
    }
    template <class P> [[gnu::always_inline]] static M mask(const GateRamp* r, P holds) {
        return holds(r[0]);
    }
    [[gnu::always_inline]] static D broadcast(double v) { return v; }
};

template <> struct GateLanes<2> {
    using D = Double2;
    using M = Mask2;
    [[gnu::always_inline]] static D gather(const GateRamp* r, double GateRamp::*v) {
        return D{r[0].*v, r[1].*v};
    }
    template <class P> [[gnu::always_inline]] static M mask(const GateRamp* r, P holds) {
        return M{holds(r[0]) ? -1 : 0, holds(r[1]) ? -1 : 0};
    }
    [[gnu::always_inline]] static D broadcast(double v) { return D{v, v}; }
};

// flushedEnvelope, lane by lane.
[[gnu::always_inline]] inline Double2 flushedEnvelopes(Double2 v) {
    return bitsAs<Double2>(bitsAs<Mask2>(v) & Mask2(v >= DBL_MIN));
}

// The envelopes of gates with the same settings and state that hear one level: one vector
// {fast, slow} serves every one of them.
template <int N> struct SharedEnvelopes {
    using D = typename GateLanes<N>::D;
    Double2 keep, take, env;

    [[gnu::always_inline]] explicit SharedEnvelopes(const ChannelGate& g)
        : keep{g.fastKeep, g.slowKeep},
          take{g.fastTake, g.slowTake},
          env{g.fastEnv, g.slowEnv} {}
    [[gnu::always_inline]] void step(double level) {
        env = flushedEnvelopes(step::envelope(keep, env, take, level));
    }
    [[gnu::always_inline]] D fast() const { return GateLanes<N>::broadcast(env[0]); }
    [[gnu::always_inline]] D slow() const { return GateLanes<N>::broadcast(env[1]); }
    double fast(int) const { return env[0]; }
    double slow(int) const { return env[1]; }
};

// The envelopes of two gates that differ in settings or state: a lane per gate.
struct PairEnvelopes {
    Double2 fastK, fastT, slowK, slowT, fastEnv, slowEnv;

    [[gnu::always_inline]] explicit PairEnvelopes(const ChannelGate* g)
        : fastK{g[0].fastKeep, g[1].fastKeep},
          fastT{g[0].fastTake, g[1].fastTake},
          slowK{g[0].slowKeep, g[1].slowKeep},
          slowT{g[0].slowTake, g[1].slowTake},
          fastEnv{g[0].fastEnv, g[1].fastEnv},
          slowEnv{g[0].slowEnv, g[1].slowEnv} {}
    template <class Shared>
    [[gnu::always_inline]] explicit PairEnvelopes(const ChannelGate* g, const Shared& shared)
        : PairEnvelopes(g) {
        fastEnv = shared.fast();
        slowEnv = shared.slow();
    }
    [[gnu::always_inline]] void step(double level) {
        fastEnv = flushedEnvelopes(step::envelope(fastK, fastEnv, fastT, level));
        slowEnv = flushedEnvelopes(step::envelope(slowK, slowEnv, slowT, level));
    }
    [[gnu::always_inline]] Double2 fast() const { return fastEnv; }
    [[gnu::always_inline]] Double2 slow() const { return slowEnv; }
    double fast(int c) const { return fastEnv[c]; }
    double slow(int c) const { return slowEnv[c]; }
};

// What a run of samples must watch for: which comparison can change a gate. All open and
// none ramping: only the closing comparison; all closed and none ramping: only the opening
// one; anything else: both, under each gate's state.
enum class GateWatch { Closing, Opening, Any };

// Nothing stepped beside the gates.
struct NoSideSteps {
    [[gnu::always_inline]] void at(int32_t) {}
};

// N gates over a run: their envelopes, and the decisions (GateRamp) taken only on the
// samples where one of them can change something. Each gate hears |own| + |other|, or |own|
// alone without an other input. The same numbers as ChannelGate::step on each gate. Every
// instant's envelope step also calls side.at(t), once per instant in order: a chain that is
// independent of the gates runs in the same loop, its latency overlapping theirs.
template <int N, bool HearsOther> struct GateRun {
    using L = GateLanes<N>;
    using D = typename L::D;
    using M = typename L::M;

    ChannelGate* gates;
    const float* own;
    const float* other;
    GateRamp ramp[N];
    D opening, closing;
    // Shared envelopes cross some gate's threshold exactly when they cross the lowest opening
    // or the highest closing one (a NaN threshold is never crossed).
    double lowestOpening = INFINITY, highestClosing = -INFINITY;
    M closed, opened, ramping;

    GateRun(ChannelGate* g, const float* own_, const float* other_)
        : gates(g),
          own(own_),
          other(other_) {
        for (int c = 0; c < N; ++c) {
            ramp[c] = gates[c].ramp();
            if (ramp[c].opening < lowestOpening) lowestOpening = ramp[c].opening;
            if (ramp[c].closing > highestClosing) highestClosing = ramp[c].closing;
        }
        opening = L::gather(ramp, &GateRamp::opening);
        closing = L::gather(ramp, &GateRamp::closing);
        watch();
    }
    void watch() {
        closed = L::mask(ramp, [](const GateRamp& r) { return r.open == 0; });
        opened = L::mask(ramp, [](const GateRamp& r) { return r.open == 1; });
        ramping = L::mask(ramp, [](const GateRamp& r) { return r.ramping != 0; });
    }
    GateWatch watchKind() const {
        bool allOpen = true, allClosed = true;
        for (const GateRamp& r : ramp) {
            allOpen = allOpen && r.open == 1 && r.ramping == 0;
            allClosed = allClosed && r.open == 0 && r.ramping == 0;
        }
        return allOpen ? GateWatch::Closing : allClosed ? GateWatch::Opening : GateWatch::Any;
    }
    [[gnu::always_inline]] double level(int32_t t) const {
        float sum = std::fabs(own[t]);
        if constexpr (HearsOther) sum = sum + std::fabs(other[t]);
        return sum;
    }
    // One sample of the envelopes; true when a gate has a decision or a ramp step to take.
    template <GateWatch Kind, class Env, class Side>
    [[gnu::always_inline]] bool envelopes(Env& env, Side& side, int32_t t) const {
        side.at(t);
        env.step(level(t));
        constexpr bool shared = std::is_same_v<Env, SharedEnvelopes<N>>;
        if constexpr (Kind == GateWatch::Closing && shared) return env.slow(0) < highestClosing;
        if constexpr (Kind == GateWatch::Opening && shared) return env.fast(0) > lowestOpening;
        if constexpr (Kind == GateWatch::Closing) return anyLane(M(env.slow() < closing));
        if constexpr (Kind == GateWatch::Opening) return anyLane(M(env.fast() > opening));
        return anyLane(
            M(((env.fast() > opening) & closed) | ((env.slow() < closing) & opened) | ramping));
    }
    template <class Env> void decide(const Env& env) {
        for (int c = 0; c < N; ++c) ramp[c].decide(env.fast(c), env.slow(c));
        watch();
    }
    // The first sample of [t, frames) where a gate has something to do, or frames.
    template <GateWatch Kind, class Env, class Side>
    [[gnu::always_inline]] int32_t quiet(Env& env, Side& side, int32_t t, int32_t frames) const {
#pragma GCC unroll 4
        for (; t < frames; ++t)
            if (__builtin_expect(envelopes<Kind>(env, side, t), 0)) return t;
        return frames;
    }
    template <class Env, class Side>
    [[gnu::always_inline]] int32_t quietAny(Env& env, Side& side, int32_t frames) const {
        switch (watchKind()) {
        case GateWatch::Closing: return quiet<GateWatch::Closing>(env, side, 0, frames);
        case GateWatch::Opening: return quiet<GateWatch::Opening>(env, side, 0, frames);
        default: return quiet<GateWatch::Any>(env, side, 0, frames);
        }
    }
    // From sample t, where a gate has something to do, on to the end: every gain written.
    template <class Env, class Side>
    [[gnu::always_inline]] void varying(Env& env, Side& side, float* const* gains, int32_t t,
                                        int32_t frames) {
        for (int c = 0; c < N; ++c) std::fill(gains[c], gains[c] + t, ramp[c].gain);
        decide(env);
        for (int c = 0; c < N; ++c) gains[c][t] = ramp[c].gain;
        for (++t; t < frames; ++t) {
            if (__builtin_expect(envelopes<GateWatch::Any>(env, side, t), 0)) decide(env);
            for (int c = 0; c < N; ++c) gains[c][t] = ramp[c].gain;
        }
    }
    template <class Env> void finish(const Env& env) {
        for (int c = 0; c < N; ++c) {
            gates[c].fastEnv = env.fast(c);
            gates[c].slowEnv = env.slow(c);
            gates[c].keep(ramp[c]);
        }
    }
};

// Whether two gates' envelopes run alike: the same settings and the same state, bit for bit.
inline bool sameEnvelopes(const ChannelGate& a, const ChannelGate& b) {
    auto same = [](double x, double y) {
        return std::bit_cast<uint64_t>(x) == std::bit_cast<uint64_t>(y);
    };
    return same(a.fastKeep, b.fastKeep) && same(a.fastTake, b.fastTake) &&
           same(a.slowKeep, b.slowKeep) && same(a.slowTake, b.slowTake) &&
           same(a.fastEnv, b.fastEnv) && same(a.slowEnv, b.slowEnv);
}

// While no gain moves nothing is written; from the first sample where one may, the gains
// of the samples before are filled in and every later one is written. True when a gain may
// have moved (then gains[c][t] holds gate c's gain after sample t).
template <int N, bool HearsOther, class Side = NoSideSteps>
[[gnu::always_inline]] inline bool gatesBody(ChannelGate* gates, const float* own,
                                             const float* other, float* const* gains,
                                             int32_t frames, Side&& side = Side{}) {
    GateRun<N, HearsOther> run(gates, own, other);
    if (N == 1 || sameEnvelopes(gates[0], gates[N - 1])) {
        SharedEnvelopes<N> shared(gates[0]);
        const int32_t t = run.quietAny(shared, side, frames);
        if (__builtin_expect(t == frames, 1)) {
            run.finish(shared);
            return false;
        }
        if constexpr (N == 1) {
            run.varying(shared, side, gains, t, frames);
            run.finish(shared);
        } else {
            PairEnvelopes apart(gates, shared);  // each gate's own lane from here on
            run.varying(apart, side, gains, t, frames);
            run.finish(apart);
        }
        return true;
    }
    if constexpr (N == 2) {
        PairEnvelopes apart(gates);
        const int32_t t = run.quietAny(apart, side, frames);
        if (t < frames) run.varying(apart, side, gains, t, frames);
        run.finish(apart);
        return t < frames;
    }
    return false;
}

[[gnu::always_inline]] inline bool gateAny(ChannelGate& gate, const float* own, const float* other,
                                           float* gains, int32_t n) {
    float* const out[1] = {gains};
    return other != nullptr ? gatesBody<1, true>(&gate, own, other, out, n)
                            : gatesBody<1, false>(&gate, own, nullptr, out, n);
}

[[gnu::always_inline]] inline bool gatePairAny(ChannelGate (&gates)[2], const float* left,
                                               const float* right, float* const gains[2],
                                               int32_t n) {
    return gatesBody<2, true>(gates, left, right, gains, n);
}

}  // namespace
