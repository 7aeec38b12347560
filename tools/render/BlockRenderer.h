// Runs interleaved audio through the effect in blocks, as a host's audio loop does: split
// into one buffer per channel, call the processing entry, interleave again. Without a host
// it copies (the bypassed pipeline).
#pragma once

#include <cstdint>
#include <vector>

class HostedEffect;

class BlockRenderer {
public:
    // host may be null for a plain copy. channels is 1 or 2.
    BlockRenderer(HostedEffect* host, int channels, int blockFrames, bool replacing);

    // [main] Processes frames interleaved frames from in to out, in blocks of at most
    // blockFrames; in and out may be the same memory.
    void run(const float* in, float* out, int64_t frames);

private:
    void runBlock(const float* in, float* out, int frames);

    HostedEffect* host;
    int channels;
    int blockFrames;
    bool replacing;
    // The effect always sees two inputs and two outputs; a mono run leaves the second silent.
    std::vector<float> inputs[2];
    std::vector<float> outputs[2];
};

// Starts the effect, renders in followed by tailFrames of silence, stops it; answers
// (frames + tailFrames) interleaved frames.
std::vector<float> renderInMemory(HostedEffect& host, const std::vector<float>& in, int channels,
                                  double sampleRate, int blockFrames, bool replacing,
                                  int64_t tailFrames);
