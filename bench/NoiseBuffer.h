// Deterministic white noise, one buffer per channel, read block by block in a cycle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class NoiseBuffer {
public:
    // [bench] frames per channel; the same seed always gives the same samples.
    NoiseBuffer(int32_t channels, int32_t frames, float peak, uint32_t seed);

    // [bench] Channel pointers to the next block of the given size (at most the
    // table's length), wrapping to the start when the table has fewer frames left.
    float* const* next(int32_t blockFrames);
    int32_t channels() const { return static_cast<int32_t>(data.size()); }

private:
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
    int32_t frames;
    int32_t position = 0;
};
