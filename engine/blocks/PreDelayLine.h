// The pre-delay: a line kept straight in memory, read a fixed number of samples behind where
// the next sample goes, so that a piece's input is written in one run and its output read in
// one run after it.
#pragma once

#include <cstdint>

#include "engine/blocks/SlidingDelayLine.h"

struct PreDelayLine {
    SlidingDelayLine line;
    int32_t delay = 1;  // from a sample's writing to its reading, 1 .. line.length()

    // [any, set-up only, allocates; lock held] Room for delays up to n samples, every sample 0.
    // False when memory could not be had.
    bool resize(int32_t n);

    // [any; lock held] The output trails the input by trunc(rate x ms x
    // 0.001) + 1 samples; a delay the line cannot hold (or NaN) is held to what it can.
    void setDelay(float sampleRate, float ms);

    // [any; lock held] Silences the line; the delay stays.
    void reset() { line.clear(); }

    // [audio; lock held] One sample. Read before write, so a delay of d
    // gives back the input of d + 1 samples ago.
    float step(float input) {
        const float out = *line.written(delay);
        line.write(input);
        line.advance();
        return out;
    }
};
