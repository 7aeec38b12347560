// A feedback comb with a one-pole low-pass in its loop: the tank's parallel element.
#pragma once

#include "engine/blocks/DelayLine.h"
#include "engine/blocks/Flush.h"
#include "engine/blocks/SampleSteps.h"

struct CombFilter {
    DelayLine line;
    float feedback = 0.0f;
    float filterStore = 0.0f;
    float damp1 = 0.0f;
    float damp2 = 0.0f;

    // [any; lock held]
    void setFeedback(float g) { feedback = g; }
    void setDamping(float d) {
        damp1 = d;
        damp2 = 1.0f - d;
    }

    // [any; lock held] Silences the line and the loop filter's store (a
    // store left over would feed the old tail back into the cleared line).
    void reset() {
        line.clear();
        filterStore = 0.0f;
    }

    // [audio; lock held] One sample.
    float step(float input) {
        const float out = flushed(line.read());
        filterStore = flushed(step::combStore(out, filterStore, damp1, damp2));
        line.write(step::combFeed(filterStore, feedback, input));
        line.advance();
        return out;
    }
};
