/*
 * Generates one chosen test signal for two channels, block by block. The constructor turns times
 * and frequencies into frame counts, and fill advances a running position and the random state, so
 * a stream does not depend on how it is cut into blocks. The same kind, rate, seed and burst
 * length give the same samples.
 */
#include "tools/validate/TestSignal.h"

#include <cfloat>

namespace {
constexpr float noiseLevel = 0.5f;
constexpr float loudLevel = 1.0f;
constexpr float tinyDcLevel = 1e-27f;
constexpr float subnormalLevel = 1e-38f;
constexpr float squareHz = 441.0f;
}  // namespace

// At 44100 Hz the square's half period is 44100 / 882 = 50, plus 1 = 51 frames; the added 1 keeps
// the divisor in fill above zero at very low rates. Setting the seed's lowest bit keeps the state
// nonzero, since xorshift would never leave zero.
TestSignal::TestSignal(SignalKind kind, float sampleRate, uint32_t seed, double burstSeconds)
    : kind(kind),
      burstFrames_(static_cast<int64_t>(burstSeconds * sampleRate)),
      squareHalfPeriod(static_cast<int>(sampleRate / (2.0f * squareHz)) + 1),
      state(seed | 1u) {}

const std::vector<SignalKind>& TestSignal::allKinds() {
    static const std::vector<SignalKind> kinds = {
        SignalKind::noise,  SignalKind::impulse,          SignalKind::silence,
        SignalKind::tinyDc, SignalKind::smallestNormal,   SignalKind::subnormal,
        SignalKind::square, SignalKind::burstThenSilence,
    };
    return kinds;
}

std::string TestSignal::name(SignalKind kind) {
    switch (kind) {
    case SignalKind::noise: return "noise";
    case SignalKind::impulse: return "impulse";
    case SignalKind::silence: return "silence";
    case SignalKind::tinyDc: return "DC 1e-27";
    case SignalKind::smallestNormal: return "FLT_MIN";
    case SignalKind::subnormal: return "1e-38";
    case SignalKind::square: return "square";
    case SignalKind::burstThenSilence: return "burst then silence";
    }
    return "?";
}

// xorshift32: cheap and the same everywhere.
float TestSignal::noise() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Maps the state to -1..1; the largest states round up in float and give exactly 1.
    return static_cast<float>(state) * (2.0f / 4294967296.0f) - 1.0f;
}

void TestSignal::fill(float* left, float* right, int frames) {
    for (int f = 0; f < frames; ++f, ++position) {
        float l = 0.0f;
        float r = 0.0f;
        switch (kind) {
        case SignalKind::noise:
            // Left draws before right, so the channels differ and their order is part of the
            // stream.
            l = noiseLevel * noise();
            r = noiseLevel * noise();
            break;
        case SignalKind::impulse: l = r = position == 0 ? 1.0f : 0.0f; break;
        case SignalKind::silence: break;
        case SignalKind::tinyDc: l = r = tinyDcLevel; break;
        case SignalKind::smallestNormal: l = r = FLT_MIN; break;
        case SignalKind::subnormal: l = r = subnormalLevel; break;
        case SignalKind::square:
            // With a half period of 51, frames 0 to 50 are +1 and 51 to 101 are -1.
            l = r = (position / squareHalfPeriod) % 2 == 0 ? 1.0f : -1.0f;
            break;
        case SignalKind::burstThenSilence:
            if (position < burstFrames_) {
                l = loudLevel * noise();
                r = loudLevel * noise();
            }
            break;
        }
        left[f] = l;
        right[f] = r;
    }
}
