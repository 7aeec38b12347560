// Buffers and programs shared by the engine's suites.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/ProgramRecord.h"
#include "tests/support/TestSeed.h"

// Two input and two output channels of one block, with the pointer arrays a host passes.
struct Buffers {
    std::vector<float> in[2], out[2];
    const float* inputs[2];
    float* outputs[2];

    explicit Buffers(size_t frames, float outFill = 0.0f) {
        for (int c = 0; c < 2; ++c) {
            in[c].assign(frames, 0.0f);
            out[c].assign(frames, outFill);
        }
        point();
    }
    // A copy holds samples of its own and points at them, never at the original's.
    Buffers(const Buffers& other) : in{other.in[0], other.in[1]}, out{other.out[0], other.out[1]} {
        point();
    }
    Buffers& operator=(const Buffers& other) {
        for (int c = 0; c < 2; ++c) {
            in[c] = other.in[c];
            out[c] = other.out[c];
        }
        point();
        return *this;
    }
    // Re-aims the channel pointers after a channel vector was replaced.
    void point() {
        for (int c = 0; c < 2; ++c) {
            inputs[c] = in[c].data();
            outputs[c] = out[c].data();
        }
    }
    int32_t frames() const { return static_cast<int32_t>(in[0].size()); }
};

// A program with nothing that colours an impulse: no gate, no filters, no pre-delay, no
// cross-feed, all wet.
inline ProgramRecord plainProgram() {
    ProgramRecord p;
    p.loadFactoryProgram(0);
    p.preDelayMs = 0.0f;
    p.wetDry = 0.0f;
    p.stereoMix = 0.0f;
    p.highPassHz = 20.0f;
    p.lowPassHz = 20000.0f;
    p.gates[0].gateOn = p.gates[1].gateOn = 0.0f;
    return p;
}

inline bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Index of the first sample whose bits differ, or -1.
inline int64_t firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (!sameBits(a[i], b[i])) return static_cast<int64_t>(i);
    return -1;
}
