// The behaviour every reverb implementation must have: known answers (impulse timing,
// wet/dry gains, gate, filters, pre-delay) and properties (block-size independence,
// in-place = out-of-place, adding = replacing onto zero without the dry part), plus the
// bit-for-bit match with the reference model on random programs, rates and block sizes.
// Instantiated per implementation in ReverbContractTest.cpp, the match without the model.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <type_traits>

#include "ReverbImplementations.h"
#include "TestSignals.h"

// The fixture shared by the typed tests. SetUp runs before each test body, so an implementation's
// runnable check comes before anything is built.
template <class Impl> class ReverbContract : public ::testing::Test {
protected:
    void SetUp() override { skipUnlessRunnable<Impl>(); }

    // Builds a started implementation. The program goes in before start(), which derives line
    // lengths and filters from it. Other lets a test build a second kind, such as the reference
    // model, with the same settings.
    template <class Other = Impl>
    std::unique_ptr<Other> make(const ProgramRecord& program, float rate, int32_t channels) {
        auto impl = std::make_unique<Other>();
        impl->program() = program;
        impl->start(rate, channels);
        return impl;
    }
};

TYPED_TEST_SUITE_P(ReverbContract);

// Channel 0's comb 0 at roomSize 1: the first echo of an impulse.
inline int32_t firstCombLength(float rate) {
    // Multiplies in the same order as the model, so the truncation agrees: 1116 at 44100 Hz, 1214
    // at 48000 Hz and 2429 at 96000 Hz.
    return static_cast<int32_t>(1116.0f * (rate * (1.0f / 44100.0f)));
}

// The extra sample comes from the pre-delay line, which is read one sample behind its write even
// at 0 ms; the comb then adds its own length.
TYPED_TEST_P(ReverbContract, ImpulseArrivesOneSampleAfterFirstCombLength) {
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        ProgramRecord program = plainProgram();
        program.roomSize = 1.0f;
        auto impl = this->make(program, rate, 1);
        const int32_t L = firstCombLength(rate);
        // L + 2 frames make the echo at index L + 1 the last sample of the block.
        Buffers b(static_cast<size_t>(L) + 2);
        b.in[0][0] = 1.0f;
        impl->process(b.inputs, b.outputs, 1, b.frames(), true);
        for (int32_t j = 0; j <= L; ++j) ASSERT_EQ(b.out[0][j], 0.0f) << "sample " << j;
        // The impulse of 1 times the input gain of 0.025. The comparison can be exact because the
        // allpasses are still empty and only flip the sign, an even number of times.
        EXPECT_EQ(b.out[0][L + 1], 0.025f);
    }
}

TYPED_TEST_P(ReverbContract, PreDelayAddsItsSamplesToTheFirstEcho) {
    struct Case {
        float ms;
        int32_t extra;  // samples at 44100 Hz
    };
    // 44.1 samples per millisecond. With 100 ms the echo arrives at 1116 + 1 + 4410 = 5527.
    for (Case c : {Case{0.0f, 0}, Case{10.0f, 441}, Case{100.0f, 4410}}) {
        SCOPED_TRACE(c.ms);
        ProgramRecord program = plainProgram();
        program.roomSize = 1.0f;
        program.preDelayMs = c.ms;
        auto impl = this->make(program, 44100.0f, 1);
        const int32_t arrival = 1116 + 1 + c.extra;
        Buffers b(static_cast<size_t>(arrival) + 1);
        b.in[0][0] = 1.0f;
        impl->process(b.inputs, b.outputs, 1, b.frames(), true);
        EXPECT_EQ(b.out[0][arrival - 1], 0.0f);
        EXPECT_EQ(b.out[0][arrival], 0.025f);
    }
}

TYPED_TEST_P(ReverbContract, WetAndDryGainsFollowTheBalance) {
    struct Case {
        float wetDry, wet, dry;
    };
    // Up to 0.5 the wet gain stays 1 and dry is twice the balance; above it dry stays 1 and wet is
    // 2 * (1 - wetDry).
    const Case cases[] = {
        {0.0f, 1, 0}, {0.25f, 1, 0.5f}, {0.5f, 1, 1}, {0.75f, 0.5f, 1}, {1.0f, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wetDry);
        ProgramRecord program = plainProgram();
        program.roomSize = 1.0f;
        program.wetDry = c.wetDry;
        auto impl = this->make(program, 44100.0f, 1);
        Buffers b(1118);
        b.in[0][0] = 1.0f;
        // Its own echo would arrive at sample 1122, past the end of the block, so it cannot
        // disturb the check at 1117. The input there is 0, which leaves the wet part alone.
        b.in[0][5] = -0.5f;
        impl->process(b.inputs, b.outputs, 1, b.frames(), true);
        EXPECT_EQ(b.out[0][0], c.dry);  // the tank is still silent here
        EXPECT_EQ(b.out[0][5], -0.5f * c.dry);
        EXPECT_EQ(b.out[0][1117], 0.025f * c.wet);
    }
}

TYPED_TEST_P(ReverbContract, AllDryReplacingGivesTheInputBack) {
    ProgramRecord program;
    program.loadFactoryProgram(8);
    program.wetDry = 1.0f;
    auto impl = this->make(program, 44100.0f, 2);
    std::mt19937 rng(testSeed(11));
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    // Longer than the longest comb, (1617 + 23) * 3 = 4920 samples in the model, so the tank is
    // sounding while its gain is 0.
    Buffers b(9000);
    for (int c = 0; c < 2; ++c)
        for (float& v : b.in[c]) v = noise(rng);
    impl->process(b.inputs, b.outputs, 2, b.frames(), true);
    for (int c = 0; c < 2; ++c) EXPECT_EQ(b.out[c], b.in[c]);
}

// Adding mode never adds the dry signal: it equals the host's content plus what replacing
// gives with no dry part.
TYPED_TEST_P(ReverbContract, AddingAddsTheWetPartOnly) {
    ProgramRecord program;
    program.loadFactoryProgram(3);
    program.wetDry = 0.25f;  // wet 1, dry 0.5
    ProgramRecord noDry = program;
    noDry.wetDry = 0.0f;  // wet 1, dry 0
    auto adding = this->make(program, 44100.0f, 2);
    auto replacing = this->make(noDry, 44100.0f, 2);
    std::mt19937 rng(testSeed(12));
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    Buffers a(6000), r(6000);
    for (int c = 0; c < 2; ++c) {
        // Both instances hear the same noise, while only the adding one starts with something in
        // its output buffers.
        for (size_t j = 0; j < 6000; ++j) a.in[c][j] = r.in[c][j] = noise(rng);
        for (float& v : a.out[c]) v = noise(rng);
    }
    // Kept aside because process() adds into these buffers in place.
    const std::vector<float> hostContent[2] = {a.out[0], a.out[1]};
    adding->process(a.inputs, a.outputs, 2, a.frames(), false);
    replacing->process(r.inputs, r.outputs, 2, r.frames(), true);
    for (int c = 0; c < 2; ++c)
        for (size_t j = 0; j < 6000; ++j)
            ASSERT_EQ(a.out[c][j], hostContent[c][j] + r.out[c][j]) << c << ":" << j;
}

TYPED_TEST_P(ReverbContract, ClosedGateSilencesTheReverberatingTank) {
    ProgramRecord program = plainProgram();
    for (ChannelGate& g : program.gates) {
        g.gateOn = 1.0f;
        g.openThreshold = 0.5f;
        g.closeThreshold = 0.25f;
    }
    auto impl = this->make(program, 44100.0f, 1);
    Buffers b(8000);
    // One sample of 0.4 raises the envelope by about 0.4 * 0.0225 = 0.009, and most of that is
    // gone 97 samples later. The gate therefore keeps its starting gain of 0 while the combs ring
    // behind it.
    for (size_t j = 0; j < 8000; j += 97)
        b.in[0][j] = 0.4f;  // never lifts the 1 ms envelope to 0.5
    impl->process(b.inputs, b.outputs, 1, b.frames(), true);
    for (float v : b.out[0]) ASSERT_EQ(v, 0.0f);
}

// In stereo both gates hear |left| + |right|: a left signal too quiet to open its gate
// alone is let through when the right channel adds to the level.
TYPED_TEST_P(ReverbContract, StereoGatesHearBothInputs) {
    ProgramRecord program = plainProgram();
    for (ChannelGate& g : program.gates) {
        g.gateOn = 1.0f;
        // A steady 0.03 lets the envelope approach 0.03 at most, while both inputs together
        // approach 0.06 and cross 0.05 after about 80 samples.
        g.openThreshold = 0.05f;
        // An envelope cannot fall below 0, so once open the gate stays open.
        g.closeThreshold = 0.0f;
    }
    float leftWet[2] = {0, 0};
    for (int32_t channels : {1, 2}) {
        auto impl = this->make(program, 44100.0f, channels);
        Buffers b(4000);
        std::fill(b.in[0].begin(), b.in[0].end(), 0.03f);
        std::fill(b.in[1].begin(), b.in[1].end(), 0.03f);
        impl->process(b.inputs, b.outputs, 2, b.frames(), true);
        for (float v : b.out[0]) leftWet[channels - 1] += std::fabs(v);
    }
    EXPECT_EQ(leftWet[0], 0.0f);
    EXPECT_GT(leftWet[1], 0.0f);
}

TYPED_TEST_P(ReverbContract, FiltersEngageOnlyInsideTheirRange) {
    struct Case {
        float highPassHz, lowPassHz;
        bool filtered;
    };
    // The limits themselves count as off, and so do values beyond them: 20 and 20000 bypass the
    // filters just as 10 and 25000 do.
    const Case cases[] = {{20.0f, 20000.0f, false},
                          {20.5f, 20000.0f, true},
                          {20.0f, 19999.0f, true},
                          {10.0f, 25000.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.highPassHz << " / " << c.lowPassHz);
        ProgramRecord program = plainProgram();
        program.roomSize = 1.0f;
        program.highPassHz = c.highPassHz;
        program.lowPassHz = c.lowPassHz;
        auto impl = this->make(program, 44100.0f, 1);
        Buffers b(1118);
        b.in[0][0] = 1.0f;
        impl->process(b.inputs, b.outputs, 1, b.frames(), true);
        // An unfiltered impulse arrives as exactly 0.025. Even the mildest case changes it: a
        // high-pass at 20.5 Hz scales its first sample by about 0.9985.
        EXPECT_EQ(b.out[0][1117] == 0.025f, !c.filtered);
    }
}

// Clearing silences the whole tank, the combs' loop filters included: nothing of the old
// tail comes back.
TYPED_TEST_P(ReverbContract, SilenceAfterClearingIsExactSilence) {
    ProgramRecord program;
    program.loadFactoryProgram(6);
    program.wetDry = 0.0f;
    auto impl = this->make(program, 48000.0f, 2);
    Buffers noisy(20000);  // long enough for every comb to be ringing
    std::mt19937 rng(testSeed(13));
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (int c = 0; c < 2; ++c)
        for (float& v : noisy.in[c]) v = noise(rng);
    impl->process(noisy.inputs, noisy.outputs, 2, noisy.frames(), true);
    // Makes sure there is a tail to clear; without one the silence below would prove nothing.
    ASSERT_NE(noisy.out[0].back(), 0.0f);
    impl->clearMemory();
    // The outputs start at 1, so a sample that process() failed to write would show up as
    // non-zero.
    Buffers quiet(20000, 1.0f);
    impl->process(quiet.inputs, quiet.outputs, 2, quiet.frames(), true);
    for (int c = 0; c < 2; ++c)
        for (float v : quiet.out[c]) ASSERT_EQ(v, 0.0f);
}

// A high-pass just above its lowest cutoff at a high rate has poles so close to 1 that in
// float32 its output would circle around 1e-36 for ever; the tail must still end.
TYPED_TEST_P(ReverbContract, TailThroughALowHighPassEndsInExactSilence) {
    for (float rate : {192000.0f, 384000.0f}) {
        SCOPED_TRACE(rate);
        ProgramRecord program = plainProgram();
        program.highPassHz = 20.5f;
        program.decay = 0.0001f;  // the shortest tail the tank has
        program.roomSize = 1.0f;
        auto impl = this->make(program, rate, 2);
        std::mt19937 rng(testSeed(29));
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        Buffers b(4096);
        const int64_t burst = static_cast<int64_t>(0.1 * rate);
        // In the model the longest allpass halves its content every 2520 samples at 192000 Hz,
        // about 13 ms. Sinking through some 126 halvings to the subnormal range takes about 1.65
        // s, so the limit cannot be made much shorter.
        const int64_t silentFrom = static_cast<int64_t>(2.0 * rate);  // 1.9 s after the burst
        const int64_t total = static_cast<int64_t>(2.5 * rate);
        int64_t lastSound = -1;
        // State carries over from block to block, so the burst and its tail are one continuous
        // signal. At 192000 Hz the first 19200 samples are noise and the rest silence.
        for (int64_t done = 0; done < total; done += b.frames()) {
            for (int c = 0; c < 2; ++c)
                for (int32_t j = 0; j < b.frames(); ++j)
                    b.in[c][size_t(j)] = done + j < burst ? noise(rng) : 0.0f;
            impl->process(b.inputs, b.outputs, 2, b.frames(), true);
            for (int c = 0; c < 2; ++c)
                for (int32_t j = 0; j < b.frames(); ++j)
                    if (b.out[c][size_t(j)] != 0.0f) lastSound = done + j;
        }
        EXPECT_LT(lastSound, silentFrom) << "last non-zero sample " << lastSound / rate << " s";
    }
}

TYPED_TEST_P(ReverbContract, ZeroFramesTouchNothing) {
    ProgramRecord program;
    program.loadFactoryProgram(10);
    auto touched = this->make(program, 44100.0f, 2);
    auto untouched = this->make(program, 44100.0f, 2);
    Buffers empty(16, 0.5f);
    // The buffers hold 16 samples but the frame count is 0, so a write of even one sample would
    // replace a 0.5.
    touched->process(empty.inputs, empty.outputs, 2, 0, true);
    for (int c = 0; c < 2; ++c)
        for (float v : empty.out[c]) EXPECT_EQ(v, 0.5f);

    Buffers a(3000), b(3000);
    // Playing the same clicks through both instances reveals internal state that the empty call
    // might have moved, such as a cursor or a gate envelope.
    for (size_t j = 0; j < 3000; j += 50) a.in[0][j] = b.in[0][j] = a.in[1][j] = b.in[1][j] = 0.9f;
    touched->process(a.inputs, a.outputs, 2, a.frames(), true);
    untouched->process(b.inputs, b.outputs, 2, b.frames(), true);
    EXPECT_EQ(firstDifference(a.out[0], b.out[0]), -1);
    EXPECT_EQ(firstDifference(a.out[1], b.out[1]), -1);
}

// Hosts may pass one buffer as input and output; every output frame must still come from
// the host's original inputs of both channels.
TYPED_TEST_P(ReverbContract, InPlaceEqualsOutOfPlace) {
    ProgramRecord program;
    program.loadFactoryProgram(10);  // gate on
    program.stereoMix = 0.6f;
    program.wetDry = 0.3f;
    const uint32_t seed = testSeed(14);
    for (bool replacing : {true, false}) {
        SCOPED_TRACE(replacing);
        // Restarted from the same seed, so replacing and adding are tried on the same noise.
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        const int32_t frames = 5000;  // several of any implementation's internal pieces
        Buffers separate(frames);
        for (int c = 0; c < 2; ++c)
            for (int32_t j = 0; j < frames; ++j)  // bursts open and close the gate
                separate.in[c][j] = (j / 700) % 2 ? 0.0f : noise(rng);
        std::vector<float> shared[2] = {separate.in[0], separate.in[1]};
        // In place, adding starts from a buffer that already holds the input, so the separate
        // outputs must start with the same content.
        if (!replacing) separate.out[0] = shared[0], separate.out[1] = shared[1];
        // Assigning a vector may move its storage, so pointers taken earlier cannot be relied on.
        separate.point();
        float* io[2] = {shared[0].data(), shared[1].data()};

        // Each run gets a fresh instance, so both start from the same silent state.
        this->make(program, 44100.0f, 2)
            ->process(separate.inputs, separate.outputs, 2, frames, replacing);
        this->make(program, 44100.0f, 2)->process(io, io, 2, frames, replacing);
        EXPECT_EQ(firstDifference(shared[0], separate.out[0]), -1);
        EXPECT_EQ(firstDifference(shared[1], separate.out[1]), -1);
    }
}

TYPED_TEST_P(ReverbContract, MonoWritesItsResultToBothOutputs) {
    ProgramRecord program;
    program.loadFactoryProgram(2);
    for (bool replacing : {true, false}) {
        SCOPED_TRACE(replacing);
        auto impl = this->make(program, 44100.0f, 1);
        Buffers b(4000, 0.25f);
        for (size_t j = 0; j < 4000; j += 333) b.in[0][j] = 0.8f;
        impl->process(b.inputs, b.outputs, 2, b.frames(), replacing);
        EXPECT_EQ(firstDifference(b.out[0], b.out[1]), -1);
        // Two outputs that were both left alone would also be equal. No click falls on sample
        // 3999, so in adding mode the change from 0.25 has to come from the tank.
        EXPECT_NE(b.out[0][3999], 0.25f);
    }
}

TYPED_TEST_P(ReverbContract, BlockSplitsDoNotChangeTheSound) {
    // Gate, cross-feed and both filters are all on, so each kind of state has to survive a block
    // boundary.
    ProgramRecord program;
    program.loadFactoryProgram(10);
    program.stereoMix = 0.4f;
    program.highPassHz = 150.0f;
    program.lowPassHz = 8000.0f;
    const uint32_t seed = testSeed(15);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    const int32_t frames = 12000;
    Buffers whole(frames), split(frames);
    for (int c = 0; c < 2; ++c)
        for (int32_t j = 0; j < frames; ++j)
            whole.in[c][j] = split.in[c][j] = (j / 1500) % 2 ? 0.0f : noise(rng);
    auto one = this->make(program, 44100.0f, 2);
    one->process(whole.inputs, whole.outputs, 2, frames, true);
    auto many = this->make(program, 44100.0f, 2);
    std::uniform_int_distribution<int32_t> size(1, 2500);
    for (int32_t start = 0; start < frames;) {
        // Random sizes from 1 to 2500, with the last one trimmed to end exactly at frame 12000.
        const int32_t n = std::min(size(rng), frames - start);
        const float* in[2] = {split.in[0].data() + start, split.in[1].data() + start};
        float* out[2] = {split.out[0].data() + start, split.out[1].data() + start};
        many->process(in, out, 2, n, true);
        start += n;
    }
    EXPECT_EQ(firstDifference(whole.out[0], split.out[0]), -1);
    EXPECT_EQ(firstDifference(whole.out[1], split.out[1]), -1);
}

// The implementations other than the model, held to it; instantiated without the model, which
// would only be compared with itself.
template <class Impl> class ReverbMatchesModel : public ReverbContract<Impl> {};

TYPED_TEST_SUITE_P(ReverbMatchesModel);

// The engine held to the reference model, bit for bit, over random programs, rates, block
// sizes, modes and parameter changes between blocks.
TYPED_TEST_P(ReverbMatchesModel, MatchesReferenceModelBitForBit) {
    const uint32_t seed = testSeed(20261222);
    std::mt19937 rng(seed);
    const float rates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 192000};
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // All random choices draw from the one generator. Adding, removing or reordering a draw
    // changes every later run for the same seed.
    auto chance = [&](float p) { return unit(rng) < p; };
    auto between = [&](float lo, float hi) { return lo + (hi - lo) * unit(rng); };
    // Spreads values evenly over octaves: between 20 and 10000 the middle draw gives about 447,
    // not 5010.
    auto logBetween = [&](float lo, float hi) {
        return static_cast<float>(lo * std::pow(hi / lo, unit(rng)));
    };
    // One random change of the program, every field within its range.
    auto change = [&](ProgramRecord& p, int32_t field) {
        switch (field) {
        case 0: p.decay = between(0.0001f, 0.98f); break;
        case 1: p.damping = between(0.0f, 0.8f); break;
        // Three times in ten the balance is exactly 0, 0.5 or 1, the points where a gain reaches 0
        // or the formula switches. Random draws alone would rarely hit them.
        case 2: p.wetDry = chance(0.3f) ? 0.5f * std::floor(between(0, 2.99f)) : unit(rng); break;
        // Exactly 20, like exactly 20000 below, bypasses the filter, so both the filtered and the
        // bypassed path get tested.
        case 3: p.highPassHz = chance(0.4f) ? 20.0f : logBetween(20.0f, 10000.0f); break;
        case 4: p.lowPassHz = chance(0.4f) ? 20000.0f : logBetween(100.0f, 20000.0f); break;
        case 5: p.preDelayMs = chance(0.2f) ? 0.0f : between(0.0f, 100.0f); break;
        case 6: p.roomSize = between(0.1f, 3.0f); break;
        case 7: p.stereoMix = chance(0.4f) ? 0.0f : unit(rng); break;
        default: {
            // Gates: mostly equal per channel, as the parameters write them; chunks may differ.
            const bool split = chance(0.25f);
            for (int c = 0; c < 2; ++c) {
                if (c == 1 && !split) {
                    const ChannelGate& g0 = p.gates[0];  // parameters only: the live state stays
                    ChannelGate& g1 = p.gates[1];
                    g1.gateOn = g0.gateOn;
                    g1.fadeOutMs = g0.fadeOutMs;
                    g1.sensitivityMs = g0.sensitivityMs;
                    g1.openThreshold = g0.openThreshold;
                    g1.closeThreshold = g0.closeThreshold;
                    break;
                }
                ChannelGate& g = p.gates[c];
                g.gateOn = chance(0.5f) ? 1.0f : 0.0f;
                // A fade of 0 ms makes the closing step infinite, an edge the gain clamp has to
                // catch.
                g.fadeOutMs = chance(0.1f) ? 0.0f : between(0.0f, 200.0f);
                g.sensitivityMs = between(1.0f, 100.0f);
                g.openThreshold = logBetween(0.00001f, 0.5f);
                g.closeThreshold = chance(0.2f) ? 0.0f : 0.5f * g.openThreshold;
            }
        }
        }
    };
    // Bursts of noise at several levels, silences, single clicks and subnormal dust.
    auto fill = [&](std::vector<float>& v) {
        // 1e-40 is below the smallest normal float, about 1.2e-38, so this level feeds subnormal
        // inputs.
        const float levels[] = {0.0f, 1e-40f, 1e-4f, 0.02f, 0.3f, 1.0f};
        size_t j = 0;
        while (j < v.size()) {
            const size_t run = 1 + static_cast<size_t>(unit(rng) * 3000.0f);
            const float level = levels[static_cast<int>(unit(rng) * 5.99f)];
            for (size_t k = 0; k < run && j < v.size(); ++k, ++j)
                v[j] = level * (2.0f * unit(rng) - 1.0f);
            if (j < v.size() && chance(0.3f)) v[j++] = 1.0f;
        }
    };

    // LRM_REFERENCE_RUNS=n soaks an optimised engine over more runs than the default 40.
    const char* runsText = std::getenv("LRM_REFERENCE_RUNS");
    // Text that is not a number reads as 0 and is raised to one run, so the test never passes by
    // doing nothing.
    const int32_t runs = runsText ? std::max(1, std::atoi(runsText)) : 40;
    for (int32_t run = 0; run < runs; ++run) {
        const float rate = chance(0.8f) ? rates[static_cast<int>(unit(rng) * 9.99f)]
                                        : std::floor(between(8000.0f, 192000.0f));
        const int32_t channels = chance(0.7f) ? 2 : 1;
        ProgramRecord program;
        // Scaling by 10.99 and truncating gives 0 to 10, the indices of the factory programs.
        program.loadFactoryProgram(static_cast<int32_t>(unit(rng) * 10.99f));
        for (int32_t field = 0; field < 9; ++field)
            if (chance(0.6f)) change(program, field);
        // Some runs fall silent after their first block with a short decay, so that the tail
        // sinks through the subnormal range where the flushes act.
        const bool fadeAway = chance(0.25f);
        if (fadeAway) program.decay = between(0.0001f, 0.002f);
        SCOPED_TRACE(testing::Message() << "seed " << seed << " run " << run << " rate " << rate
                                        << " channels " << channels);
        auto impl = this->make(program, rate, channels);
        // make is a member of a base that depends on the template parameter, so the call needs
        // "template" to parse.
        auto model = this->template make<ReferenceAdapter>(program, rate, channels);

        // A fading run has one sounding block and then 13 silent ones of 4095 frames, 53235
        // samples for the tail to sink in.
        const int32_t blocks = fadeAway ? 14 : 4 + static_cast<int32_t>(unit(rng) * 8);
        for (int32_t block = 0; block < blocks; ++block) {
            int32_t frames = 1 + static_cast<int32_t>(unit(rng) * 4095.0f);
            // Odd lengths leave a remainder for code that handles samples in groups.
            if (chance(0.5f)) frames |= 1;
            if (fadeAway && block > 0) frames = 4095;
            const bool replacing = chance(0.6f);
            Buffers a(static_cast<size_t>(frames));
            if (!fadeAway || block == 0)
                for (int c = 0; c < 2; ++c) fill(a.in[c]);
            for (int c = 0; c < 2; ++c) fill(a.out[c]);  // what the host holds, for adding
            // The model gets the same input and the same host content in buffers of its own.
            Buffers b = a;
            impl->process(a.inputs, a.outputs, 2, frames, replacing);
            model->process(b.inputs, b.outputs, 2, frames, replacing);
            for (int c = 0; c < 2; ++c) {
                const int64_t at = firstDifference(a.out[c], b.out[c]);
                // The streamed values are evaluated only when the check fails, so the index -1 of
                // a match is never used to read a sample.
                ASSERT_EQ(at, -1) << "block " << block << " channel " << c << ": " << a.out[c][at]
                                  << " vs reference " << b.out[c][at];
            }
            // Fading runs get no changes, since a new decay could lengthen the tail.
            if (chance(fadeAway ? 0.0f : 0.4f)) {
                const int32_t field = static_cast<int32_t>(unit(rng) * 8.99f);
                change(impl->program(), field);
                // The change is drawn once and then copied; drawing it again for the model would
                // give other values. Assignment copies parameters only, so each side keeps its own
                // gate state.
                model->program() = impl->program();
                // Lengths, feedback and filters follow the new program only after a recalculation,
                // so both sides need one before the next block.
                impl->recalculate();
                model->recalculate();
            }
            if (chance(0.05f)) {
                impl->clearMemory();
                model->clearMemory();
            }
        }
    }
}

// A new typed test must be named here too, because GoogleTest reports one that was defined but not
// registered.
REGISTER_TYPED_TEST_SUITE_P(ReverbContract, ImpulseArrivesOneSampleAfterFirstCombLength,
                            PreDelayAddsItsSamplesToTheFirstEcho, WetAndDryGainsFollowTheBalance,
                            AllDryReplacingGivesTheInputBack, AddingAddsTheWetPartOnly,
                            ClosedGateSilencesTheReverberatingTank, StereoGatesHearBothInputs,
                            FiltersEngageOnlyInsideTheirRange, SilenceAfterClearingIsExactSilence,
                            TailThroughALowHighPassEndsInExactSilence, ZeroFramesTouchNothing,
                            InPlaceEqualsOutOfPlace, MonoWritesItsResultToBothOutputs,
                            BlockSplitsDoNotChangeTheSound);
// A separate suite, because deriving from the fixture shares its helpers but not its tests. It can
// therefore be instantiated with its own list of types.
REGISTER_TYPED_TEST_SUITE_P(ReverbMatchesModel, MatchesReferenceModelBitForBit);
