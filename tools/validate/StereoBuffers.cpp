/*
 * Holds the sample memory for two input and two output channels and scans the outputs after
 * processing. The constructor sets the channel pointers once and the other methods go through
 * them. Callers keep each frame count within the size given at construction.
 */
#include "tools/validate/StereoBuffers.h"

#include <cmath>
#include <cstring>

StereoBuffers::StereoBuffers(int frames, bool inPlace) : frames_(frames), inPlace_(inPlace) {
    // At least one sample is allocated, so the pointers stay real for zero frames.
    for (auto& s : storage) s.assign(static_cast<size_t>(frames > 0 ? frames : 1), 0.0f);
    for (int c = 0; c < 2; ++c) {
        inputs_[c] = storage[c].data();
        outputs_[c] = inPlace ? inputs_[c] : storage[2 + c].data();
    }
}

void StereoBuffers::clearOutputs(int frames) {
    // In place this wipes the inputs too, so call it before filling them.
    for (float* o : outputs_) std::memset(o, 0, sizeof(float) * static_cast<size_t>(frames));
}

std::string StereoBuffers::firstNonFinite(int frames) const {
    for (int c = 0; c < 2; ++c)
        for (int f = 0; f < frames; ++f)
            if (!std::isfinite(outputs_[c][f]))
                return "channel " + std::to_string(c) + ", frame " + std::to_string(f) + " is " +
                       std::to_string(outputs_[c][f]);
    return {};
}

float StereoBuffers::peak(int frames) const {
    float m = 0.0f;
    // std::fmax passes over a NaN, so only firstNonFinite reveals one.
    for (const float* o : outputs_)
        for (int f = 0; f < frames; ++f) m = std::fmax(m, std::fabs(o[f]));
    return m;
}
