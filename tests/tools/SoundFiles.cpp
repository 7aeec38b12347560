/*
 * Writes and reads whole sound files through libsndfile and makes the signals the tests feed to
 * the host program. Samples stay interleaved floats in memory whatever the file's encoding;
 * libsndfile converts on the way in and out. Failures do not throw: a failed write open prints a
 * message, a failed read gives a Sound with no channels.
 */
#include "tests/tools/SoundFiles.h"

#include "tests/support/TestSeed.h"

#include <cmath>
#include <cstdio>
#include <random>

void writeSound(const std::string& path, const Sound& sound) {
    SF_INFO info{};
    info.samplerate = sound.sampleRate;
    info.channels = sound.channels;
    info.format = sound.format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (f == nullptr) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return;
    }
    sf_writef_float(f, sound.samples.data(), sound.frames());
    sf_close(f);
}

Sound readSound(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    Sound s;
    if (f == nullptr) return s;
    s.format = info.format;
    s.channels = info.channels;
    s.sampleRate = info.samplerate;
    // In blocks: a file written to a pipe announces no length.
    std::vector<float> block(static_cast<size_t>(4096 * info.channels));
    // The count is in frames, so it is multiplied by the channels to get samples; the last block
    // is usually shorter than 4096.
    for (sf_count_t got; (got = sf_readf_float(f, block.data(), 4096)) > 0;)
        s.samples.insert(s.samples.end(), block.begin(), block.begin() + got * info.channels);
    sf_close(f);
    return s;
}

Sound testSignal(int channels, int sampleRate, double seconds, unsigned seed, int format) {
    std::mt19937 random(testSeed(seed));
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    Sound s{format, channels, sampleRate, {}};
    int64_t frames = static_cast<int64_t>(seconds * sampleRate);
    s.samples.resize(static_cast<size_t>(frames * channels));
    for (int64_t i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / sampleRate;
        // The burst restarts at 1 every quarter second and decays to about 0.0006 (e to the -7.5)
        // before the next one.
        double burst = std::exp(-std::fmod(t, 0.25) * 30.0);
        for (int c = 0; c < channels; ++c) {
            // The tone is 330 Hz on channel 0 and 440 Hz on channel 1, so swapped channels would
            // show. Noise and tone together stay within 0.6.
            double tone = 0.2 * std::sin(2.0 * M_PI * (330.0 + 110.0 * c) * t);
            s.samples[static_cast<size_t>(i * channels + c)] =
                static_cast<float>(0.4 * burst * noise(random) + tone);
        }
    }
    return s;
}

Sound impulse(int channels, int sampleRate, int64_t frames, int format) {
    Sound s{format, channels, sampleRate,
            std::vector<float>(static_cast<size_t>(frames * channels))};
    // Frame 0 holds the first samples of the interleaved data, so frames must be at least 1.
    for (int c = 0; c < channels; ++c) s.samples[static_cast<size_t>(c)] = 1.0f;
    return s;
}
