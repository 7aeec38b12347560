#include "engine/blocks/ChannelGate.h"

#include <cmath>

#include "engine/EngineTuning.h"

void ChannelGate::prepare(float rate) {
    isOpen = 0;
    isRamping = 0;
    gain = 0.0f;
    gainStep = 0.0f;
    sampleRate = rate;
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

// A fade that is zero, negative or NaN (only a foreign chunk brings the latter two) closes
// at once instead of ramping the gain away from 0..1.
float ChannelGate::closingStep() const {
    const float fade = fadeOutMs > 0.0f ? fadeOutMs : 0.0f;
    return -1.0f / (fade * sampleRate * tuning::perMilli);
}

GateRamp ChannelGate::ramp() const {
    return GateRamp{openThreshold, closeThreshold, 1.0f / (sampleRate * tuning::perMilli),
                    closingStep(), gain,           gainStep,
                    isOpen,        isRamping};
}

void ChannelGate::keep(const GateRamp& r) {
    gain = r.gain;
    gainStep = r.step;
    isOpen = r.open;
    isRamping = r.ramping;
}
