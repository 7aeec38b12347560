// Sound files for the tests, written and read with libsndfile.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

struct Sound {
    int format = 0;
    int channels = 0;
    int sampleRate = 0;
    std::vector<float> samples;  // interleaved
    int64_t frames() const {
        return channels ? static_cast<int64_t>(samples.size()) / channels : 0;
    }
};

void writeSound(const std::string& path, const Sound& sound);
// Empty (channels 0) when the file cannot be read.
Sound readSound(const std::string& path);

// Seeded decaying noise bursts and a tone; the seed follows testSeed (printed, replayable).
Sound testSignal(int channels, int sampleRate, double seconds, unsigned seed, int format);
// One full-scale sample on the given channels at frame 0, then silence.
Sound impulse(int channels, int sampleRate, int64_t frames, int format);
