/*
 * Sizes the pre-delay and places its read position; resize leaves that position alone, so setDelay
 * must follow it.
 */
#include "engine/blocks/PreDelayLine.h"

#include <algorithm>

#include "engine/EngineTuning.h"

bool PreDelayLine::resize(int32_t n) {
    if (!line.resize(std::max<int32_t>(n, 1) + tuning::pieceFrames)) return false;
    line.clear();
    longest = std::max<int32_t>(n, 1);
    return true;
}

void PreDelayLine::setDelay(float sampleRate, float ms) {
    const int32_t length = line.length();
    if (length < 1 || longest < 1) {
        readIndex = 0;
        return;
    }
    const float samples = sampleRate * ms * tuning::perMilli;
    const int32_t most = longest - 1;
    int32_t d = 0;
    // Clamping before the cast keeps it in range; NaN fails both tests, leaving d at 0.
    if (samples >= static_cast<float>(most)) {
        d = most;
    } else if (samples > 0.0f) {
        d = static_cast<int32_t>(samples);
    }
    // With length 100, cursor 10 and d 20, r is 89.
    int32_t r = line.cursor() - d - 1 + length;
    if (r >= length) r -= length;
    readIndex = r;
}
