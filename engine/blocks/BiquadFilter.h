// The input high-pass and low-pass: second-order filters of Q 1 in direct form I.
#pragma once

#include <cstdint>

#include "engine/blocks/Flush.h"
#include "engine/blocks/SampleSteps.h"

enum class FilterKind : int32_t { LowPass = 0, HighPass = 1 };

struct BiquadFilter {
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float lastFrequency = 0.0f;
    float lastSampleRate = 0.0f;
    FilterKind kind;

    explicit BiquadFilter(FilterKind k) : kind(k) {}

    // [any; lock held] Recomputes the coefficients and clears the
    // memory, unless force is false and neither frequency nor rate changed; a rate of 0 changes
    // nothing.
    void setup(float frequency, float sampleRate, bool force);
    // [any; lock held] Forgets the last inputs and outputs.
    void reset() { x1 = x2 = y1 = y2 = 0.0f; }

    // [audio; lock held] One sample (b2 equals b0 for both kinds);
    // a filter fallen quiet clears its output memory. The flush is a rarely taken branch: off
    // the serial chain's latency, and just as predictable in silence.
    [[gnu::always_inline]] float step(float x) {
        float y = step::biquadSum(x, x1, x2, y1, y2, b0, b1, a1, a2);
        if (__builtin_expect(step::biquadMayFallQuiet(y), 0)) {
            y = flushed(y);
            if (step::biquadFallsQuiet(x, x1, x2, y, y1)) y = y1 = 0.0f;
        }
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};
