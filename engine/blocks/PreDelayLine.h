// The pre-delay: a line written at its cursor and read at a separate position behind it. The
// line holds a piece more than the longest delay, so that a piece's input can go in before
// its output is read.
#pragma once

#include <cstdint>

#include "engine/blocks/DelayLine.h"

struct PreDelayLine {
    DelayLine line;
    int32_t readIndex = 0;
    int32_t longest = 0;  // the longest delay it gives (d + 1), in samples

    // [any, set-up only, allocates; lock held] Room for delays up to
    // n samples, every sample 0. False when memory could not be had.
    bool resize(int32_t n);

    // [any; lock held] The output trails the input by trunc(rate x ms x
    // 0.001) + 1 samples; a delay the line cannot hold (or NaN) is held to what it can.
    void setDelay(float sampleRate, float ms);

    // [any; lock held] Silences the line; the read position stays.
    void reset() { line.clear(); }

    // [audio; lock held] One sample. Read before write, so a delay of d
    // gives back the input of d + 1 samples ago.
    float step(float input) {
        const float out = line.at(readIndex);
        if (++readIndex == line.length()) readIndex = 0;
        line.write(input);
        line.advance();
        return out;
    }
};
