/*
 * Turns the summed level of two channels into a per-sample gain: a fast envelope decides opening,
 * a slow one closing, and the gain ramps between 0 and 1. prepare and update set the coefficients
 * that a run then reads. Envelopes, gain and ramp state live in the record between runs, so block
 * boundaries do not disturb a ramp.
 */
#include "engine/ChannelGate.h"

#include <cmath>

#include "engine/EngineTuning.h"

void ChannelGate::prepare(float rate) {
    isOpen = 0;
    isRamping = 0;
    gain = 0.0f;
    gainStep = 0.0f;
    sampleRate = rate;
    // At 44100 Hz this is 44 samples, so fastKeep is about 0.977; a positive rate below 1000 gives
    // 0, hence fastKeep 0 and no smoothing.
    const double n = std::trunc(static_cast<double>(rate) * tuning::perMilliDouble);
    fastEnv = 0.0;
    fastKeep = std::exp(-1.0 / n);
    fastTake = 1.0 - fastKeep;
}

void ChannelGate::update(int32_t slowSamples) {
    if (isOn()) {
        slowEnv = 0.0;
        slowKeep = std::exp(-1.0 / static_cast<double>(slowSamples));
        slowTake = 1.0 - slowKeep;
    } else {
        gain = 1.0f;
    }
}

bool ChannelGate::isOn() const { return gateOn >= tuning::gateOnLevel; }

// Kept out of line: it runs once per closing, not per sample. A fade that is zero, negative
// or NaN (only a foreign chunk brings the latter two) closes at once instead of ramping the
// gain away from 0..1.
void ChannelGate::startClosing() {
    isOpen = 0;
    isRamping = 1;
    gainStep = closingStep();
}

float ChannelGate::closingStep() const {
    const float fade = fadeOutMs > 0.0f ? fadeOutMs : 0.0f;
    // 200 ms at 44100 Hz gives -1/8820 per sample; a zero fade gives minus infinity, which the
    // clamp at 0 turns into immediate silence.
    return -1.0f / (fade * sampleRate * tuning::perMilli);
}

void ChannelGate::runBody(const float* own, const float* other, float* gains,
                                 int32_t frames) {
    const double fastK = fastKeep, fastT = fastTake, slowK = slowKeep, slowT = slowTake;
    const double opening = openThreshold, closing = closeThreshold;
    const float openStep = 1.0f / (sampleRate * tuning::perMilli);
    const float closeStep = closingStep();
    double fast = fastEnv, slow = slowEnv;
    float g = gain, stepSize = gainStep;
    // Kept as the record's bytes: an image may hold values other than 0 and 1.
    uint8_t open = isOpen, ramping = isRamping;
    for (int32_t j = 0; j < frames; ++j) {
        const double level = std::fabs(own[j]) + std::fabs(other[j]);
        fast = flushedEnvelope(fastK * fast + fastT * level);
        slow = flushedEnvelope(slowK * slow + slowT * level);
        if (open == 0 && fast > opening) {
            open = 1;
            ramping = 1;
            stepSize = openStep;
        }
        // Tested after opening, so closing wins when both hold: a gate just opened shuts in the
        // same sample while slow is still below its threshold.
        if (open == 1 && slow < closing) {
            open = 0;
            ramping = 1;
            stepSize = closeStep;
        }
        if (ramping) {
            // Ramps start from the current gain, so reversing midway makes no jump.
            g = g + stepSize;
            if (open == 1 && g > 1.0f) {
                g = 1.0f;
                stepSize = 0.0f;
                ramping = 0;
            }
            if (open == 0 && g < 0.0f) {
                g = 0.0f;
                stepSize = 0.0f;
                ramping = 0;
            }
        }
        gains[j] = g;
    }
    fastEnv = fast;
    slowEnv = slow;
    gain = g;
    gainStep = stepSize;
    isOpen = open;
    isRamping = ramping;
}

void ChannelGate::run(const float* own, const float* other, float* gains, int32_t frames) {
    runBody(own, other, gains, frames);
}

__attribute__((target("avx2"))) void ChannelGate::runAvx2(const float* own, const float* other,
                                                          float* gains, int32_t frames) {
    // runBody is always inlined, so its loop is compiled here for AVX2.
    runBody(own, other, gains, frames);
}
