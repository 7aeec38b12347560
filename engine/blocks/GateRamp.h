// The gate's decisions and gain ramp of one sample, once both envelopes have moved: opening
// when the fast envelope rises above its threshold, closing when the slow one falls below
// its own, and one step of the ramp. Every gate path takes this one rule: the one-sample
// step, the run over a piece, and both gates side by side.
#pragma once

#include <cstdint>

struct GateRamp {
    double opening;  // the open threshold
    double closing;  // the close threshold
    float openStep;  // gain step of an opening ramp
    float closeStep;
    float gain;
    float step;
    uint8_t open;  // the record's bytes: an image may hold values other than 0 and 1
    uint8_t ramping;

    // [audio; lock held]
    [[gnu::always_inline]] void decide(double fast, double slow) {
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
