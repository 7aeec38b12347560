#include "engine/blocks/PreDelayLine.h"

#include <algorithm>

#include "engine/EngineTuning.h"

namespace {

// Room past the line before it slides: a slide copies the whole line, so the room grows with
// it and the copying stays a fraction of a sample per sample.
int32_t roomFor(int32_t length) { return std::max(SlidingDelayLine::slack, length); }

}  // namespace

bool PreDelayLine::resize(int32_t n) { return line.resize(n, roomFor(n)); }

void PreDelayLine::setDelay(float sampleRate, float ms) {
    const int32_t length = line.length();
    if (length < 1) {
        delay = 1;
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
    delay = d + 1;
}
