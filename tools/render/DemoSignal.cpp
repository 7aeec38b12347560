/*
 * Synthesizes a short stereo clip by mixing kicks, snares and notes into one zeroed buffer.
 * makeDemoSignal sizes the buffer, places the sounds by their start times in seconds, and each
 * sound adds its frames through add, so overlapping sounds sum. The noise starts from a fixed
 * state and is drawn in a fixed order, which keeps the result repeatable.
 */
#include "tools/render/DemoSignal.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr double pi = 3.14159265358979323846;
// Five notes of 0.22 s from 2.0 s end at 3.1 s, which leaves half a second of silence at the end.
constexpr double signalSeconds = 3.6;
constexpr double hitTimes[] = {0.0, 0.45, 0.9, 1.35};
constexpr double noteSeconds = 0.22;
constexpr double phraseStart = 2.0;
constexpr double phraseHz[] = {440.0, 523.25, 659.26, 880.0, 659.26};
constexpr double level = 0.5;

// A fixed linear congruential generator keeps the noise identical on every machine.
struct Noise {
    uint32_t state = 12345u;
    double next() {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits, 0 to 16777215, map to -1.0 up to just below 1.0.
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }
};

void add(std::vector<float>& s, int64_t frame, double left, double right) {
    size_t i = static_cast<size_t>(frame * demoChannels);
    // Frames past the end are dropped, so a sound may run over the clip's length.
    if (i + 1 >= s.size()) return;
    s[i] += static_cast<float>(left);
    s[i + 1] += static_cast<float>(right);
}

// A falling sine: the body of a drum, a little left of centre.
void kick(std::vector<float>& s, double at) {
    int64_t start = std::llround(at * demoSampleRate);
    double phase = 0.0;
    for (int64_t i = 0; i < demoSampleRate / 4; ++i) {
        double t = static_cast<double>(i) / demoSampleRate;
        double hz = 50.0 + 90.0 * std::exp(-t * 30.0);
        // Phase is accumulated because the pitch glides from 140 Hz towards 50 Hz; multiplying the
        // current frequency by t would bend the sweep.
        phase += 2.0 * pi * hz / demoSampleRate;
        double v = level * std::sin(phase) * std::exp(-t * 14.0);
        add(s, start + i, v * 0.9, v * 0.7);
    }
}

// A burst of decaying noise: a snare-like click, a little right of centre.
void snare(std::vector<float>& s, double at, Noise& noise) {
    int64_t start = std::llround(at * demoSampleRate);
    for (int64_t i = 0; i < demoSampleRate / 6; ++i) {
        double t = static_cast<double>(i) / demoSampleRate;
        double v = level * 0.7 * noise.next() * std::exp(-t * 35.0);
        add(s, start + i, v * 0.6, v * 0.9);
    }
}

// A soft tone with two overtones and a short fade in and out.
void note(std::vector<float>& s, double at, double hz) {
    int64_t start = std::llround(at * demoSampleRate);
    int64_t length = std::llround(noteSeconds * demoSampleRate);
    for (int64_t i = 0; i < length; ++i) {
        double t = static_cast<double>(i) / demoSampleRate;
        // Rises over the first 10 ms and falls over the last 50 ms, so notes neither start nor
        // stop with a click.
        double envelope = std::min(1.0, t / 0.01) * std::min(1.0, (noteSeconds - t) / 0.05);
        double w = 2.0 * pi * hz * t;
        // Dividing by 1.4, the sum of the partials' weights, keeps the peak within 0.5 * 0.6 =
        // 0.3.
        double v = level * 0.6 * envelope *
                   (std::sin(w) + 0.3 * std::sin(2.0 * w) + 0.1 * std::sin(3.0 * w)) / 1.4;
        add(s, start + i, v, v);
    }
}

}  // namespace

std::vector<float> makeDemoSignal() {
    std::vector<float> s(
        static_cast<size_t>(std::llround(signalSeconds * demoSampleRate)) * demoChannels, 0.0f);
    // Shared by the snares, so the second continues the sequence instead of repeating the first.
    Noise noise;
    for (size_t k = 0; k < std::size(hitTimes); ++k) {
        if (k % 2 == 0)
            kick(s, hitTimes[k]);
        else
            snare(s, hitTimes[k], noise);
    }
    for (size_t k = 0; k < std::size(phraseHz); ++k)
        note(s, phraseStart + static_cast<double>(k) * noteSeconds, phraseHz[k]);
    return s;
}
