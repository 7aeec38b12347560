#include "engine/GatePair.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>

#include <emmintrin.h>

#include "engine/EngineTuning.h"
#include "engine/Flush.h"

namespace {

typedef double Double2 __attribute__((vector_size(16)));
typedef int64_t Mask2 __attribute__((vector_size(16)));

// One gate's decisions and ramp, in ChannelGate::step's order, once its envelopes moved.
struct GateLane {
    double opening, closing;
    float openStep, closeStep;
    float gain, step;
    uint8_t open, ramping;  // the record's bytes: an image may hold values other than 0, 1

    void decide(double fast, double slow) {
        if (open == 0 && fast > opening) {
            open = 1;
            ramping = 1;
            step = openStep;
        }
        if (open == 1 && slow < closing) {
            open = 0;
            ramping = 1;
            step = closeStep;
        }
        if (ramping) {
            gain = gain + step;
            if (open == 1 && gain > 1.0f) {
                gain = 1.0f;
                step = 0.0f;
                ramping = 0;
            }
            if (open == 0 && gain < 0.0f) {
                gain = 0.0f;
                step = 0.0f;
                ramping = 0;
            }
        }
    }
};

Mask2 laneMask(bool a, bool b) { return Mask2{a ? -1 : 0, b ? -1 : 0}; }

[[gnu::always_inline]] inline bool runPair(ChannelGate (&gates)[2], const float* left,
                                           const float* right, float* const gains[2],
                                           int32_t frames) {
    GateLane lane[2];
    for (int c = 0; c < 2; ++c) {
        const ChannelGate& g = gates[c];
        lane[c] = GateLane{g.openThreshold, g.closeThreshold,
                           1.0f / (g.sampleRate * tuning::perMilli), g.closingStep(),
                           g.gain, g.gainStep, g.isOpen, g.isRamping};
    }
    const Double2 fastK{gates[0].fastKeep, gates[1].fastKeep};
    const Double2 fastT{gates[0].fastTake, gates[1].fastTake};
    const Double2 slowK{gates[0].slowKeep, gates[1].slowKeep};
    const Double2 slowT{gates[0].slowTake, gates[1].slowTake};
    const Double2 opening{lane[0].opening, lane[1].opening};
    const Double2 closing{lane[0].closing, lane[1].closing};
    const Double2 normalFloor = Double2{} + DBL_MIN;
    Double2 fast{gates[0].fastEnv, gates[1].fastEnv};
    Double2 slow{gates[0].slowEnv, gates[1].slowEnv};
    // Which comparison can change a lane: the opening one while closed, the closing one
    // while open; a ramping lane needs its step every sample.
    auto watch = [&](Mask2& closed, Mask2& opened, Mask2& ramping) {
        closed = laneMask(lane[0].open == 0, lane[1].open == 0);
        opened = laneMask(lane[0].open == 1, lane[1].open == 1);
        ramping = laneMask(lane[0].ramping != 0, lane[1].ramping != 0);
    };
    Mask2 closed, opened, ramping;
    watch(closed, opened, ramping);
    // One sample of both envelopes; true when a lane has a decision or a ramp step to take.
    auto envelopes = [&](int32_t j) {
        const double level = std::fabs(left[j]) + std::fabs(right[j]);
        fast = fastK * fast + fastT * level;
        slow = slowK * slow + slowT * level;
        // flushedEnvelope, lane by lane
        fast = std::bit_cast<Double2>(std::bit_cast<Mask2>(fast) & Mask2(fast >= normalFloor));
        slow = std::bit_cast<Double2>(std::bit_cast<Mask2>(slow) & Mask2(slow >= normalFloor));
        const Mask2 act = ((fast > opening) & closed) | ((slow < closing) & opened) | ramping;
        return _mm_movemask_pd(std::bit_cast<__m128d>(act)) != 0;  // SSE2: every x86-64 has it
    };
    auto decide = [&] {
        lane[0].decide(fast[0], slow[0]);
        lane[1].decide(fast[1], slow[1]);
        watch(closed, opened, ramping);
    };
    float* gains0 = gains[0];
    float* gains1 = gains[1];
    // While neither gain moves nothing is written; from the first sample where one may, the
    // gains of the samples before are filled in and every later one is written.
    int32_t j = 0;
    bool varying = false;
    for (; j < frames; ++j) {
        if (__builtin_expect(envelopes(j), 0)) {
            std::fill(gains0, gains0 + j, lane[0].gain);
            std::fill(gains1, gains1 + j, lane[1].gain);
            varying = true;
            break;
        }
    }
    if (varying) {
        decide();
        gains0[j] = lane[0].gain;
        gains1[j] = lane[1].gain;
        for (++j; j < frames; ++j) {
            if (__builtin_expect(envelopes(j), 0)) decide();
            gains0[j] = lane[0].gain;
            gains1[j] = lane[1].gain;
        }
    }
    for (int c = 0; c < 2; ++c) {
        ChannelGate& g = gates[c];
        g.fastEnv = fast[c];
        g.slowEnv = slow[c];
        g.gain = lane[c].gain;
        g.gainStep = lane[c].step;
        g.isOpen = lane[c].open;
        g.isRamping = lane[c].ramping;
    }
    return varying;
}

}  // namespace

bool GatePair::run(ChannelGate (&gates)[2], const float* left, const float* right,
                   float* const gains[2], int32_t frames) {
    return runPair(gates, left, right, gains, frames);
}

__attribute__((target("avx2"))) bool GatePair::runAvx2(ChannelGate (&gates)[2],
                                                       const float* left, const float* right,
                                                       float* const gains[2], int32_t frames) {
    return runPair(gates, left, right, gains, frames);
}
