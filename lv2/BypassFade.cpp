/*
 * Crossfades two channels between the input and the engine's output, sample by sample. The
 * constructor turns the rate into a fade length, and mix walks a position between 0 and that
 * length. The position outlives each call, so a fade can span several blocks.
 */
#include "lv2/BypassFade.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Short enough to follow the switch at once, long enough that neither way clicks.
constexpr double fadeSeconds = 0.005;
constexpr double fallbackRate = 44100.0;
constexpr int32_t longestFade = 1 << 20;

}  // namespace

const BypassFade::PortInfo BypassFade::port = {
    "enabled", "Enabled",
    "Bypass: at 0 the output fades to the input within 5 ms while the reverberation keeps "
    "running, so that switching back fades into a reverb already sounding"};

BypassFade::BypassFade(double sampleRate) {
    const double rate = std::isfinite(sampleRate) && sampleRate > 0.0 ? sampleRate : fallbackRate;
    // 48000 Hz gives 240 steps. The lower bound of 1 keeps gainAt from dividing by zero at very
    // low rates.
    length = static_cast<int32_t>(
        std::clamp(std::lround(rate * fadeSeconds), 1l, static_cast<long>(longestFade)));
    position = length;
}

void BypassFade::settle(bool enabled) { position = enabled ? length : 0; }

float BypassFade::gainAt(int32_t step) const {
    const double x = static_cast<double>(step) / length;
    return static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * x));
}

void BypassFade::mix(bool enabled, const float* const* inputs, const float* const* engineOutputs,
                     float* const* outputs, uint32_t frames) {
    const int32_t target = enabled ? length : 0;
    for (uint32_t j = 0; j < frames; ++j) {
        // A switch flipped mid-fade turns back from the current position, so the gain does not
        // jump.
        if (position != target) position += position < target ? 1 : -1;
        float x[2];
        float e[2];
        for (int c = 0; c < 2; ++c) {
            x[c] = inputs[c] != nullptr ? inputs[c][j] : 0.0f;
            // Unlike the inputs, both engine channels must be non-null.
            e[c] = engineOutputs[c][j];
        }
        if (position == 0) {
            for (int c = 0; c < 2; ++c)
                if (outputs[c] != nullptr) outputs[c][j] = x[c];
        } else if (position == length) {
            // Copied, because x + 1 * (e - x) can round to something other than e.
            for (int c = 0; c < 2; ++c)
                if (outputs[c] != nullptr) outputs[c][j] = e[c];
        } else {
            const float g = gainAt(position);
            for (int c = 0; c < 2; ++c)
                if (outputs[c] != nullptr) outputs[c][j] = x[c] + g * (e[c] - x[c]);
        }
    }
}
