/*
 * Fills one table per channel with seeded noise when built, then hands out pointers that step
 * through all the tables together.
 */
#include "bench/NoiseBuffer.h"

NoiseBuffer::NoiseBuffer(int32_t channels, int32_t frames, float peak, uint32_t seed)
    : data(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames))),
      pointers(static_cast<size_t>(channels)),
      frames(frames) {
    // xorshift32: cheap, portable and the same on every machine.
    uint32_t state = seed != 0 ? seed : 1u;
    // One state runs on across the channels, so each gets its own stretch of the sequence.
    for (auto& channel : data) {
        for (float& sample : channel) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const float unit = static_cast<float>(state >> 8) * (1.0f / 16777216.0f);  // [0, 1)
            sample = (2.0f * unit - 1.0f) * peak;
        }
    }
}

float* const* NoiseBuffer::next(int32_t blockFrames) {
    // Blocks never straddle the end: with 1000 frames, the second block of 512 starts at 0 again.
    if (position + blockFrames > frames) position = 0;
    for (size_t c = 0; c < data.size(); ++c) pointers[c] = data[c].data() + position;
    position += blockFrames;
    return pointers.data();
}
