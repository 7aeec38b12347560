/*
 * Provides a small effect with one program, no parameters and two channels each way, which
 * createEffect hands out and which keeps no samples between blocks.
 */
#include "host/MinimalEffect.h"

#include <new>

#include "host/EffectFactory.h"

namespace {
constexpr int32_t minimalProgramCount = 1;
constexpr int32_t minimalParameterCount = 0;
constexpr int32_t minimalChannelCount = 2;
}  // namespace

MinimalEffect::MinimalEffect(HostCallback hostCallback)
    : ExtendedEffect(hostCallback, minimalProgramCount, minimalParameterCount) {
    setInputCount(minimalChannelCount);
    setOutputCount(minimalChannelCount);
}

void MinimalEffect::processAdd(float** inputs, float** outputs, int32_t frameCount) {
    if (inputs == nullptr || outputs == nullptr) return;
    for (int32_t channel = 0; channel < minimalChannelCount; ++channel) {
        const float* in = inputs[channel];
        float* out = outputs[channel];
        if (in == nullptr || out == nullptr) continue;
        // Adds to what out already holds: 0.25 plus an input of 0.5 leaves 0.75.
        for (int32_t i = 0; i < frameCount; ++i) out[i] += in[i];
    }
}

EffectBase* createEffect(HostCallback hostCallback) {
    // A failed allocation gives null instead of an exception.
    return new (std::nothrow) MinimalEffect(hostCallback);
}
