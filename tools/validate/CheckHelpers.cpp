/*
 * Supplies the checks with shared host conditions, hostile parameter values and a short noise run
 * that fails on non-finite output. The rate, block and extreme-value lists are function statics,
 * built on first use and handed out or picked from without being changed. Random choices come from
 * the caller's generator or seed.
 */
#include "tools/validate/CheckHelpers.h"

#include "tools/validate/CheckFailure.h"
#include "tools/validate/EffectInstance.h"
#include "tools/validate/SeededRandom.h"
#include "tools/validate/StereoBuffers.h"
#include "tools/validate/TestSignal.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

const std::vector<float>& hostSampleRates() {
    static const std::vector<float> rates = {8000,  11025, 22050,  44100,  48000,
                                             88200, 96000, 176400, 192000, 384000};
    return rates;
}

// Mixes single frames, odd sizes and powers of two, so that code relying on a convenient block
// length is exercised too.
const std::vector<int>& hostBlockSizes() {
    static const std::vector<int> sizes = {1, 2, 3, 17, 64, 100, 512, 1024, 4096, 8192};
    return sizes;
}

// The match is exact, case included, and the lowest index wins if two parameters share a name.
int findParameter(EffectInstance& effect, const std::string& name) {
    for (int i = 0; i < effect.parameterCount(); ++i)
        if (effect.text(opParameterName, i) == name) return i;
    return -1;
}

// Needs a positive blockFrames, or the loop would not advance. The noise is generated for 44100 Hz
// whatever rate the effect runs at. With no frames the peak is 0.
float processNoise(EffectInstance& effect, int frames, int blockFrames, uint32_t seed,
                   bool replacing, const std::string& what) {
    StereoBuffers buffers(blockFrames, false);
    TestSignal signal(SignalKind::noise, 44100.0f, seed, 0.0);
    float peak = 0.0f;
    for (int done = 0; done < frames; done += blockFrames) {
        // The last block may be shorter: 100 frames in blocks of 64 run as 64 and 36.
        int n = std::min(blockFrames, frames - done);
        signal.fill(buffers.input(0), buffers.input(1), n);
        buffers.clearOutputs(n);
        // A request to replace falls back to adding when the effect cannot do it.
        effect.process(buffers.inputs(), buffers.outputs(), n, replacing && effect.canReplace());
        std::string bad = buffers.firstNonFinite(n);
        if (!bad.empty()) throw CheckFailure(what + ": output " + bad);
        peak = std::max(peak, buffers.peak(n));
    }
    return peak;
}

// Kinds 0 to 4 stay within 0..1, 5 and 6 range over -10..10, and the others pick an extreme. The
// extremes include values just past either end, negative zero and subnormals such as 1e-40.
float wildParameterValue(SeededRandom& random) {
    static const std::vector<float> extremes = {0.0f,
                                                1.0f,
                                                -0.0f,
                                                -1.0f,
                                                2.0f,
                                                -1e-6f,
                                                1.000001f,
                                                1e10f,
                                                -1e10f,
                                                1e30f,
                                                -1e30f,
                                                FLT_MAX,
                                                -FLT_MAX,
                                                FLT_MIN,
                                                1e-40f,
                                                1e-45f,
                                                std::numeric_limits<float>::infinity(),
                                                -std::numeric_limits<float>::infinity(),
                                                std::numeric_limits<float>::quiet_NaN(),
                                                -std::numeric_limits<float>::quiet_NaN()};
    int kind = random.below(10);
    if (kind < 5) return random.uniform(0.0f, 1.0f);
    if (kind < 7) return random.uniform(-10.0f, 10.0f);
    return random.pick(extremes);
}

// The bit pattern tells apart values that %g prints alike: 1.000001f shows as "1 (0x3f800008)",
// while exact one ends in 0x3f800000.
std::string describe(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char text[64];
    std::snprintf(text, sizeof text, "%g (0x%08x)", static_cast<double>(value), bits);
    return text;
}
