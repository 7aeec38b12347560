/*
 * Builds the seeded signal, tail length and factory records used for LV2 renders, and compares two
 * renders by their float bits, stopping at the first difference.
 */
#include "RenderChecks.h"

#include <cstring>
#include <random>

std::vector<float> testSignal(int channels, double rate, uint32_t seed) {
    const size_t frames = static_cast<size_t>(rate * 0.12);
    std::vector<float> s(frames * static_cast<size_t>(channels), 0.0f);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-0.6f, 0.6f);
    // The bound counts samples, so every channel gets its own noise values over the first third of
    // the frames.
    for (size_t j = 0; j < frames / 3 * static_cast<size_t>(channels); ++j) s[j] = noise(rng);
    // The index is a frame's first sample: with two channels, only the first gets the impulse.
    s[frames / 2 * static_cast<size_t>(channels)] = 1.0f;
    return s;
}

int tailOf(double rate) { return static_cast<int>(rate * 0.3); }

ProgramRecord factory(int32_t index) {
    ProgramRecord p;
    p.loadFactoryProgram(index);
    return p;
}

::testing::AssertionResult sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "lengths " << a.size() << " and " << b.size();
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
            return ::testing::AssertionFailure()
                   << "sample " << i << ": " << a[i] << " against " << b[i];
    return ::testing::AssertionSuccess();
}
