// A Schroeder all-pass of fixed feedback: the tank's series element.
#pragma once

#include "engine/blocks/SlidingDelayLine.h"
#include "engine/EngineTuning.h"
#include "engine/blocks/Flush.h"
#include "engine/blocks/SampleSteps.h"

struct AllpassFilter {
    float feedback = tuning::allpassFeedback;
    SlidingDelayLine line;

    // [any; lock held] Silences the line.
    void reset() { line.clear(); }

    // [audio; lock held] One sample.
    float step(float input) {
        const float delayed = flushed(line.read());
        line.write(step::allpassFeed(delayed, feedback, input));
        line.advance();
        return step::allpassOut(delayed, input);
    }
};
