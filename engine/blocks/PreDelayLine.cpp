#include "engine/blocks/PreDelayLine.h"

#include "engine/EngineTuning.h"

void PreDelayLine::setDelay(float sampleRate, float ms) {
    const int32_t length = line.length();
    if (length < 1) {
        readIndex = 0;
        return;
    }
    const float samples = sampleRate * ms * tuning::perMilli;
    const int32_t longest = length - 1;
    int32_t d = 0;
    if (samples >= static_cast<float>(longest)) {
        d = longest;
    } else if (samples > 0.0f) {
        d = static_cast<int32_t>(samples);
    }
    int32_t r = line.cursor() - d - 1 + length;
    if (r >= length) r -= length;
    readIndex = r;
}
