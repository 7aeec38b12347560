// The engine's vector paths on the shapes the ordinary programs never reach: lines shorter
// than one vector tile, runs of a few samples between wraps, a pre-delay as long as its
// line, and the variants where only one of two channels has its gate or filters on. Every
// kernel table this processor runs is held to the reference model bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>

#include "ReverbImplementations.h"
#include "TestSignals.h"

namespace {

template <class Impl>
std::unique_ptr<Impl> startedAt(const ProgramRecord& program, float rate, int32_t channels) {
    auto impl = std::make_unique<Impl>();
    impl->program() = program;
    impl->start(rate, channels);
    return impl;
}

// Runs engine and model side by side over blocks of random sizes; true when every output
// sample has the same bits.
// change(block, program) may edit the program before a block; both then recalculate.
template <class Impl, class Change = bool (*)(int32_t, ProgramRecord&)>
void expectSameAsModel(
    const ProgramRecord& program, float rate, int32_t channels, std::mt19937& rng,
    Change change = [](int32_t, ProgramRecord&) { return false; }) {
    auto impl = startedAt<Impl>(program, rate, channels);
    auto model = startedAt<ReferenceAdapter>(program, rate, channels);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::uniform_int_distribution<int32_t> size(1, 700);
    for (int32_t block = 0; block < 12; ++block) {
        if (change(block, impl->program())) {
            model->program() = impl->program();
            impl->recalculate();
            model->recalculate();
        }
        const int32_t frames = size(rng);
        const bool replacing = block % 3 != 0;
        Buffers a(static_cast<size_t>(frames));
        for (int c = 0; c < 2; ++c)
            for (int32_t j = 0; j < frames; ++j) {
                // Bursts and silences, so that gates open and close within a block.
                a.in[c][j] = (block % 4 == 3) ? 0.0f : noise(rng);
                a.out[c][j] = noise(rng);
            }
        Buffers b = a;
        impl->process(a.inputs, a.outputs, 2, frames, replacing);
        model->process(b.inputs, b.outputs, 2, frames, replacing);
        for (int c = 0; c < channels; ++c)
            ASSERT_EQ(firstDifference(a.out[c], b.out[c]), -1)
                << "block " << block << " channel " << c;
    }
}

template <class Impl> class KernelVariants : public ::testing::Test {
protected:
    void SetUp() override { skipUnlessRunnable<Impl>(); }
};

using EngineVariants = ::testing::Types<Avx512EngineAdapter, Avx2EngineAdapter, Sse2EngineAdapter,
                                        PortableEngineAdapter>;
TYPED_TEST_SUITE(KernelVariants, EngineVariants);

// At 1 to 3 kHz and small rooms the combs are 2 to 20 samples long and the all-passes 5 to
// 40: runs end every few samples and many fill no whole tile.
TYPED_TEST(KernelVariants, ShortLinesMatchTheModel) {
    std::mt19937 rng(testSeed(41));
    struct Case {
        float rate, roomSize, preDelayMs;
    };
    for (Case c :
         {Case{1000.0f, 0.1f, 0.0f}, Case{1000.0f, 0.1f, 100.0f}, Case{2000.0f, 0.25f, 3.0f},
          Case{3000.0f, 0.1f, 50.0f}, Case{3000.0f, 0.6f, 100.0f}}) {
        SCOPED_TRACE(testing::Message()
                     << c.rate << " Hz, room " << c.roomSize << ", " << c.preDelayMs << " ms");
        ProgramRecord program;
        program.loadFactoryProgram(10);  // gate on
        program.roomSize = c.roomSize;
        program.preDelayMs = c.preDelayMs;
        program.stereoMix = 0.3f;
        program.highPassHz = 60.0f;
        program.lowPassHz = 400.0f;
        for (int32_t channels : {1, 2})
            expectSameAsModel<TypeParam>(program, c.rate, channels, rng);
    }
}

// Both channels' combs run at once only where every line is long enough to pay (the shortest
// of 256 samples or more, here from Room Size 0.23 at 44.1 kHz); a room that crosses that length
// between blocks changes how they run, never what they give.
TYPED_TEST(KernelVariants, RoomsAcrossThePairingLengthMatchTheModel) {
    std::mt19937 rng(testSeed(48));
    ProgramRecord program = plainProgram();
    program.roomSize = 0.2f;
    expectSameAsModel<TypeParam>(program, 44100.0f, 2, rng, [](int32_t block, ProgramRecord& p) {
        p.roomSize = block % 2 ? 0.25f : 0.2f;  // shortest line 279, then 223
        return true;
    });
}

// Channels whose stages differ (only a chunk can make them so) run one by one instead of
// side by side.
TYPED_TEST(KernelVariants, ChannelsWithDifferentStagesMatchTheModel) {
    std::mt19937 rng(testSeed(42));
    for (int32_t variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        ProgramRecord program;
        program.loadFactoryProgram(10);
        program.highPassHz = 150.0f;
        program.lowPassHz = 6000.0f;
        if (variant == 0) program.gates[1].gateOn = 0.0f;         // one gate on, one off
        if (variant == 1) program.gates[0].openThreshold = 0.3f;  // unequal gates
        if (variant == 2) program.stereoMix = 0.0f;               // filters without cross-feed
        expectSameAsModel<TypeParam>(program, 44100.0f, 2, rng);
    }
}

// Gates switched on at different times carry different envelopes: side by side they must
// still each follow their own.
TYPED_TEST(KernelVariants, GatesInDifferentStatesMatchTheModel) {
    std::mt19937 rng(testSeed(44));
    ProgramRecord program;
    program.loadFactoryProgram(10);
    program.gates[1].gateOn = 0.0f;
    expectSameAsModel<TypeParam>(program, 44100.0f, 2, rng, [](int32_t block, ProgramRecord& p) {
        if (block != 2) return false;
        p.gates[1].gateOn = 1.0f;
        p.gates[1].openThreshold = 0.2f;
        return true;
    });
}

// The combs' loop stores obey the flush rule: as a tail fades through the subnormal range
// they step from normal numbers straight to +0.0, never to a subnormal or -0. A subnormal
// store lasts a few dozen samples before it underflows, so the state is read every tile.
TYPED_TEST(KernelVariants, FadingStoresAreFlushed) {
    std::mt19937 rng(testSeed(43));
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    ProgramRecord program = plainProgram();
    program.decay = 0.0005f;
    auto impl = startedAt<TypeParam>(program, 44100.0f, 2);
    Buffers first(1500);
    for (int c = 0; c < 2; ++c)
        for (float& v : first.in[c]) v = 1e-30f * noise(rng);  // quiet enough to reach zero
    impl->process(first.inputs, first.outputs, 2, first.frames(), true);
    int32_t zeroStores = 0;
    for (int32_t block = 0; block < 800; ++block) {
        Buffers b(8);
        impl->process(b.inputs, b.outputs, 2, b.frames(), true);
        for (int32_t c = 0; c < 2; ++c) {
            for (int32_t k = 0; k < 8; ++k) {
                const uint32_t bits = std::bit_cast<uint32_t>(impl->engine.comb(c, k).filterStore);
                ASSERT_FALSE((bits & 0x7f800000u) == 0 && bits != 0)
                    << "block " << block << " channel " << c << " comb " << k << ": " << bits;
                zeroStores += bits == 0 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(zeroStores, 0);  // the tail did reach zero
}

// A sound that starts while the lines still give out the last of a fading tail: for a line's
// length the combs read tiny samples while their input is not small, and the stores must obey
// the flush rule all the same. The sound starts at many points of the fade, one engine each.
TYPED_TEST(KernelVariants, StoresAreFlushedWhenSoundMeetsAFadingTail) {
    std::mt19937 rng(testSeed(47));
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    ProgramRecord program = plainProgram();
    program.decay = 0.0005f;
    int32_t subnormalsAvoided = 0;
    for (int32_t start = 0; start <= 6400; start += 200) {
        SCOPED_TRACE(start);
        auto impl = startedAt<TypeParam>(program, 44100.0f, 2);
        Buffers first(1500);
        for (int c = 0; c < 2; ++c)
            for (float& v : first.in[c]) v = 1e-30f * noise(rng);
        impl->process(first.inputs, first.outputs, 2, first.frames(), true);
        for (int32_t at = 0; at < start + 1600; at += 8) {
            Buffers b(8);
            if (at >= start)
                for (int c = 0; c < 2; ++c)
                    for (float& v : b.in[c]) v = 1e-20f * noise(rng);
            impl->process(b.inputs, b.outputs, 2, b.frames(), true);
            for (int32_t c = 0; c < 2; ++c) {
                for (int32_t k = 0; k < 8; ++k) {
                    const uint32_t bits =
                        std::bit_cast<uint32_t>(impl->engine.comb(c, k).filterStore);
                    ASSERT_FALSE((bits & 0x7f800000u) == 0 && bits != 0)
                        << "frame " << at << " channel " << c << " comb " << k << ": " << bits;
                    subnormalsAvoided += (bits & 0x7f800000u) == 0x00800000u && at >= start;
                }
            }
        }
    }
    EXPECT_GT(subnormalsAvoided, 0) << "no store came near the subnormal range after the start";
}

// A tail that dies away leaves the combs in exact silence, which the engine then skips while
// the input stays silent; the first sound after it must come out as the model's does.
TYPED_TEST(KernelVariants, CombsWakeFromExactSilence) {
    std::mt19937 rng(testSeed(45));
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    ProgramRecord program = plainProgram();
    program.decay = 0.001f;
    for (int32_t channels : {1, 2}) {
        SCOPED_TRACE(channels);
        auto impl = startedAt<TypeParam>(program, 44100.0f, channels);
        auto model = startedAt<ReferenceAdapter>(program, 44100.0f, channels);
        for (int32_t block = 0; block < 60; ++block) {
            // A quiet sound, a long silence in which its tail reaches +0.0, then sound again.
            const float level = block < 2 ? 1e-30f : block >= 55 ? 1.0f : 0.0f;
            Buffers a(block < 55 ? 4096 : block % 2 ? 512 : 301);
            for (int c = 0; c < 2; ++c)
                for (float& v : a.in[c]) v = level * noise(rng);
            Buffers b = a;
            impl->process(a.inputs, a.outputs, 2, a.frames(), true);
            model->process(b.inputs, b.outputs, 2, b.frames(), true);
            for (int c = 0; c < channels; ++c)
                ASSERT_EQ(firstDifference(a.out[c], b.out[c]), -1)
                    << "block " << block << " channel " << c;
            if (block == 54) {
                for (int32_t c = 0; c < channels; ++c) {
                    for (int32_t k = 0; k < 8; ++k)
                        ASSERT_EQ(impl->engine.comb(c, k).filterStore, 0.0f) << "the tail died";
                }
            }
        }
    }
}

}  // namespace
