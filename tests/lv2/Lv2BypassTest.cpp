// The bypass port (lv2:enabled): at 0 the output fades to the input and is then the input bit
// for bit, from the first sample when the port starts at 0; the engine goes on meanwhile, so
// switching back fades into the reverb an instance that was never bypassed plays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "LilvHost.h"
#include "RenderChecks.h"

namespace {

struct Case {
    double rate;
    Wiring wiring;
    int block;
};

const Case cases[] = {{44100.0, Wiring::separate, 64},
                      {8000.0, Wiring::inPlace, 1},
                      {96000.0, Wiring::monoShared, 4096},
                      {48000.0, Wiring::inPlace, 333}};

int channelsOf(Wiring w) { return w == Wiring::monoShared ? 1 : 2; }

std::string nameOf(const Case& c) {
    const char* wiring = c.wiring == Wiring::separate  ? "separate"
                         : c.wiring == Wiring::inPlace ? "in place"
                                                       : "mono";
    return std::to_string(static_cast<int>(c.rate)) + " Hz, " + wiring + ", block " +
           std::to_string(c.block);
}

// Noise for 250 ms, so that the input and the reverb both sound when the bypass switches.
std::vector<float> steadyNoise(int channels, double rate, uint32_t seed) {
    std::vector<float> s(static_cast<size_t>(rate * 0.25) * static_cast<size_t>(channels));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-0.4f, 0.4f);
    for (float& v : s) v = noise(rng);
    return s;
}

bool same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The frame count from a multiple of block at or after seconds.
size_t blockAfter(double rate, double seconds, int block) {
    const auto b = static_cast<size_t>(block);
    return (static_cast<size_t>(rate * seconds) + b - 1) / b * b;
}

// Where a render toggled at from and to meets again the render it follows after a fade: the
// first frame from which it is the other bit for bit until the end (of the range).
size_t settledFrom(const std::vector<float>& got, const std::vector<float>& side, size_t from,
                   size_t end, int channels) {
    size_t settled = end;
    for (size_t f = end; f-- > from;) {
        bool equal = true;
        for (int c = 0; c < channels; ++c) {
            const size_t k = f * static_cast<size_t>(channels) + static_cast<size_t>(c);
            equal = equal && same(got[k], side[k]);
        }
        if (!equal) break;
        settled = f;
    }
    return settled;
}

// Over a fade from frame from to frame to, the gain got = x + g (engine - x) takes from the
// engine's output: it moves one way only, and by no more a frame than twice a straight line's
// step, so the fade cannot click.
::testing::AssertionResult smoothFade(const std::vector<float>& got,
                                      const std::vector<float>& engine,
                                      const std::vector<float>& input, size_t from, size_t to,
                                      int channels, bool towardsEngine) {
    const double length = static_cast<double>(to - from);
    double lastGain = towardsEngine ? 0.0 : 1.0;
    size_t lastFrame = from;
    int measured = 0;
    for (size_t f = from; f < to; ++f)
        for (int c = 0; c < channels; ++c) {
            const size_t k = f * static_cast<size_t>(channels) + static_cast<size_t>(c);
            const double x = k < input.size() ? input[k] : 0.0;
            const double span = engine[k] - x;
            if (std::fabs(span) < 0.02) continue;  // too close to read the gain from
            const double g = (got[k] - x) / span;
            const double allowed = 2.0 * static_cast<double>(f + 1 - lastFrame) / length + 1e-3;
            if (g < -1e-3 || g > 1.0 + 1e-3 || std::fabs(g - lastGain) > allowed ||
                (towardsEngine ? g < lastGain - 1e-3 : g > lastGain + 1e-3))
                return ::testing::AssertionFailure() << "frame " << f - from << " of " << to - from
                                                     << ": gain " << g << " after " << lastGain;
            lastGain = g;
            lastFrame = f;
            ++measured;
        }
    if (measured < 10) return ::testing::AssertionFailure() << "too few frames to measure";
    return ::testing::AssertionSuccess();
}

}  // namespace

// Bypassed from the start, the output is the input bit for bit from the first sample, signed
// zeros, subnormals, NaN and huge values included, in every wiring.
TEST(Lv2Bypass, StartingBypassedPassesTheInputFromTheFirstSample) {
    LilvHost& host = LilvHost::shared();
    for (const Case& c : cases) {
        SCOPED_TRACE(nameOf(c));
        std::vector<float> in = testSignal(channelsOf(c.wiring), c.rate, 90);
        const float odd[] = {-0.0f, 1e-40f, std::numeric_limits<float>::quiet_NaN(), 3e38f,
                             -std::numeric_limits<float>::infinity()};
        for (size_t i = 0; i < std::size(odd); ++i) in[in.size() / 2 + i] = odd[i];
        Lv2Instance lv2(host, c.rate);
        lv2.control[paramPreDelay] = 0.0f;  // the engine's output differs from the input at once
        lv2.control[paramWetDry] = 100.0f;
        lv2.enabled = 0.0f;
        lv2.connectBypass();
        std::vector<float> expected(in);
        expected.resize(in.size() + static_cast<size_t>(tailOf(c.rate) * channelsOf(c.wiring)));
        EXPECT_TRUE(sameBits(lv2.render(in, c.wiring, c.block, tailOf(c.rate)), expected));
    }
}

// The port's value is the one run sees: LV2 lets a host connect ports after activate and write
// their values just before the first run, so a bypass that is 0 there passes the input from the
// first sample too, whatever the port said (or whether it was connected) at activation.
TEST(Lv2Bypass, BypassSetAfterActivationPassesTheInputFromTheFirstSample) {
    LilvHost& host = LilvHost::shared();
    for (const Case& c : cases) {
        for (const bool connectedAtActivation : {false, true}) {
            SCOPED_TRACE(nameOf(c) +
                         (connectedAtActivation ? ", 1 at activation" : ", unconnected"));
            const std::vector<float> in = steadyNoise(channelsOf(c.wiring), c.rate, 92);
            Lv2Instance lv2(host, c.rate);
            // All wet with no pre-delay, so that the engine's output differs from the input at
            // once (the default's dry share and pre-delay would hide a fade from the start).
            lv2.control[paramPreDelay] = 0.0f;
            lv2.control[paramWetDry] = 100.0f;
            if (connectedAtActivation) lv2.connectBypass();
            lv2.afterActivate = [&lv2] {
                lv2.enabled = 0.0f;
                lv2.connectBypass();
            };
            std::vector<float> expected(in);
            expected.resize(in.size() + static_cast<size_t>(tailOf(c.rate) * channelsOf(c.wiring)));
            const std::vector<float> got = lv2.render(in, c.wiring, c.block, tailOf(c.rate));
            EXPECT_TRUE(sameBits(got, expected));
        }
    }
}

// Bypass switched on during the sound and off again later, against the same render never
// bypassed: equal up to the switch, then a smooth fade of a few milliseconds, then the input bit
// for bit; switched back, the same fade the other way into the reverb the other render plays
// (it never stopped), and from then on equal to it. Switched back halfway through a fade, it
// returns along the same way.
TEST(Lv2Bypass, TogglingMatchesAnUntouchedRenderOutsideTheFades) {
    LilvHost& host = LilvHost::shared();
    for (const Case& c : cases) {
        SCOPED_TRACE(nameOf(c));
        const int channels = channelsOf(c.wiring);
        const std::vector<float> in = steadyNoise(channels, c.rate, 91);
        Lv2Instance plain(host, c.rate);
        plain.connectBypass();
        const std::vector<float> engine = plain.render(in, c.wiring, c.block, tailOf(c.rate));
        const size_t frames = engine.size() / static_cast<size_t>(channels);
        std::vector<float> input(in);
        input.resize(engine.size(), 0.0f);

        // The reverb sounds from about 60 ms on; the input goes on until 250 ms.
        const size_t off = blockAfter(c.rate, 0.1, c.block);
        const size_t on = blockAfter(c.rate, 0.18, c.block);
        Lv2Instance toggled(host, c.rate);
        toggled.connectBypass();
        const auto at = [&](size_t off, size_t on) {
            return [&toggled, &c, off, on](size_t block) {
                const size_t next = (block + 1) * static_cast<size_t>(c.block);
                if (next == off) toggled.enabled = 0.0f;
                if (next == on) toggled.enabled = 1.0f;
            };
        };
        const std::vector<float> got =
            toggled.render(in, c.wiring, c.block, tailOf(c.rate), at(off, on));
        const size_t bypassed = settledFrom(got, input, off, on, channels);
        const size_t back = settledFrom(got, engine, on, frames, channels);
        const size_t fade = bypassed - off;
        EXPECT_EQ(settledFrom(got, engine, 0, off, channels), 0u);
        EXPECT_GE(static_cast<double>(fade), c.rate * 0.002);
        EXPECT_LE(static_cast<double>(fade), c.rate * 0.01);
        EXPECT_EQ(back - on, fade) << "the fade back takes as long";
        EXPECT_TRUE(smoothFade(got, engine, input, off, bypassed, channels, false));
        EXPECT_TRUE(smoothFade(got, engine, input, on, back, channels, true));

        // Back before the fade has ended: the way back ends where the way out would have been
        // (one step a frame, the first taken on the switch's frame).
        const size_t soon = off + (fade / 2 + static_cast<size_t>(c.block) - 1) /
                                      static_cast<size_t>(c.block) * static_cast<size_t>(c.block);
        if (soon - off >= fade) continue;
        Lv2Instance reversed(host, c.rate);
        reversed.connectBypass();
        const std::vector<float> turned =
            reversed.render(in, c.wiring, c.block, tailOf(c.rate), [&](size_t block) {
                const size_t next = (block + 1) * static_cast<size_t>(c.block);
                if (next == off) reversed.enabled = 0.0f;
                if (next == soon) reversed.enabled = 1.0f;
            });
        EXPECT_EQ(settledFrom(turned, engine, off + 1, frames, channels), soon + (soon - off) - 1);
    }
}
