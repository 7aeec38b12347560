// The inputs the processing checks feed: each a steady stream of samples for both channels,
// reproducible from a seed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class SignalKind {
    noise,
    impulse,
    silence,
    tinyDc,            // DC at 1e-27: small but normal, it must not stall or blow up the tank
    smallestNormal,    // FLT_MIN
    subnormal,         // 1e-38, below the normal range
    square,            // full scale
    burstThenSilence,  // loud noise, then silence long enough for the tail to end
};

class TestSignal {
public:
    TestSignal(SignalKind kind, float sampleRate, uint32_t seed, double burstSeconds);

    // The next frames samples of both channels.
    void fill(float* left, float* right, int frames);
    // The frame at which the burst ends (burstThenSilence only).
    int64_t burstFrames() const { return burstFrames_; }

    static const std::vector<SignalKind>& allKinds();
    static std::string name(SignalKind kind);

private:
    float noise();

    SignalKind kind;
    int64_t position = 0;
    int64_t burstFrames_;
    int squareHalfPeriod;
    uint32_t state;
};
