/*
 * Checks the engine's line lengths, its allocations, its limits on fields and rates, and its
 * recovery from bad or overflowing samples. The usual path is to fill a ProgramRecord, hand it to
 * started(), run noise from fillNoise through processBlock, and then look at the output or at the
 * lines, filters and gates inside. Tests of equality drive two engines with the same input, so a
 * difference can come only from what the test varies. Allocation counts are first read once the
 * buffers exist, which keeps the test's own memory out of them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "AllocationProbe.h"
#include "TestSignals.h"
#include "engine/ReverbEngine.h"

namespace {

// Loads the program before switching on, because start takes the line lengths and the gates' first
// gain from the fields it finds in place.
std::unique_ptr<ReverbEngine> started(const ProgramRecord& program, float rate, int32_t channels) {
    auto engine = std::make_unique<ReverbEngine>();
    engine->loadProgram(program);
    engine->start(rate, channels);
    return engine;
}

// The other fields keep the record's defaults, so lengths under test differ only through the room
// and the rate.
ProgramRecord roomOf(float roomSize) {
    ProgramRecord p;
    p.roomSize = roomSize;
    return p;
}

// Fills the inputs only and leaves the outputs as they were. One generator serves channel 0 and
// then channel 1, so the channels differ from each other, while the same seed, level and size give
// the same block again.
void fillNoise(Buffers& b, uint32_t seed, float level = 1.0f) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-level, level);
    for (int c = 0; c < 2; ++c)
        for (float& v : b.in[c]) v = noise(rng);
}

// Copies by position in the line, not by age from the cursor. The resize test depends on this
// order: it expects the shrunk line to equal the front part of the earlier copy.
std::vector<float> lineContent(const DelayLine& line) {
    std::vector<float> v;
    for (int32_t i = 0; i < line.length(); ++i) v.push_back(line.at(i));
    return v;
}

// Takes the window that starts at the read position, so two lines whose windows lie at different
// places in their storage still compare equal. The braces pick the iterator-range constructor,
// since pointers cannot become float elements.
std::vector<float> lineContent(const SlidingDelayLine& line) {
    return {line.readPosition(), line.readPosition() + line.length()};
}

// A NaN compares false with everything, itself included, so it passes through limits written as
// plain comparisons unless they are arranged to catch it.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

}  // namespace

TEST(ReverbEngineLengths, FollowTheRateAndTheRoom) {
    struct Case {
        float rate, room;
        int32_t comb0, comb7, allpass0, allpass3, preDelay;
    };
    // Lengths are scaled and then cut, not rounded: 1116 * 48000 / 44100 = 1214.7 gives 1214, and
    // 1116 * 1.241875 = 1385.9 gives 1385. The room scales the combs alone; the all-passes and the
    // pre-delay follow only the rate.
    const Case cases[] = {
        {44100, 1.0f, 1116, 1617, 556, 225, 4411},  {48000, 1.0f, 1214, 1760, 605, 244, 4801},
        {96000, 1.0f, 2429, 3520, 1210, 489, 9601}, {44100, 1.241875f, 1385, 2008, 556, 225, 4411},
        {44100, 0.1f, 111, 161, 556, 225, 4411},    {44100, 3.0f, 3348, 4851, 556, 225, 4411},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, room " << c.room);
        auto engine = started(roomOf(c.room), c.rate, 2);
        EXPECT_EQ(engine->comb(0, 0).line.length(), c.comb0);
        EXPECT_EQ(engine->comb(0, 7).line.length(), c.comb7);
        EXPECT_EQ(engine->allpass(0, 0).line.length(), c.allpass0);
        EXPECT_EQ(engine->allpass(0, 3).line.length(), c.allpass3);
        // The line spans 100 ms plus one sample, whatever delay the program asks for: 44100 * 0.1
        // + 1 = 4411.
        EXPECT_EQ(engine->preDelay(0).longest, c.preDelay);
        EXPECT_EQ(engine->preDelay(1).longest, c.preDelay);
    }
}

TEST(ReverbEngineLengths, FullTablesAt48kAndTheStereoSpread) {
    auto engine = started(roomOf(1.0f), 48000.0f, 2);
    // Cutting shows best in the last all-pass: 225 * 48000 / 44100 = 244.9, and the table holds
    // 244.
    const int32_t combs[8] = {1214, 1293, 1389, 1475, 1547, 1622, 1694, 1760};
    const int32_t allpasses[4] = {605, 480, 371, 244};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(engine->comb(0, k).line.length(), combs[k]) << k;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(engine->allpass(0, k).line.length(), allpasses[k]) << k;

    auto at44 = started(roomOf(1.0f), 44100.0f, 2);
    // The second channel's lines are 23 samples longer at this rate: 1116 + 23 = 1139 for the
    // first comb and 225 + 23 = 248 for the last all-pass.
    const int32_t spreadCombs[8] = {1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640};
    const int32_t spreadAllpasses[4] = {579, 464, 364, 248};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(at44->comb(1, k).line.length(), spreadCombs[k]) << k;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(at44->allpass(1, k).line.length(), spreadAllpasses[k]);

    ProgramRecord standard;
    // The spread is added before the room scales the sum: (1617 + 23) * 1.241875 = 2036.7, cut to
    // 2036. Adding 23 after scaling would give 2031.
    EXPECT_EQ(started(standard, 44100.0f, 2)->comb(1, 7).line.length(), 2036);
}

// Room Size moves the combs without clearing them, and a line keeps its largest allocation.
TEST(ReverbEngine, RoomChangeResizesCombsInPlace) {
    // Starting at room 2 makes this comb 2712 samples long, so the later change to room 1 halves
    // it.
    auto engine = started(roomOf(2.0f), 44100.0f, 1);
    Buffers b(3000);
    fillNoise(b, 1);
    engine->processBlock(b.inputs, b.outputs, b.frames(), true, 1);
    // A copy is needed here, since the resize below changes the very line it came from.
    const std::vector<float> before = lineContent(engine->comb(0, 3).line);
    const int32_t cursor = engine->comb(0, 3).line.cursor();

    engine->roomSize = 1.0f;
    engine->recalculate();
    const DelayLine& shrunk = engine->comb(0, 3).line;
    ASSERT_EQ(shrunk.length(), 1356);
    // Three times the length at room 1: 1356 * 3 = 4068.
    EXPECT_EQ(shrunk.capacity(), 4068);  // reserved for the largest room at the start
    EXPECT_EQ(lineContent(shrunk), std::vector<float>(before.begin(), before.begin() + 1356));
    // A cursor beyond the new end would index outside the line, so it goes back to 0; one that
    // still fits stays where it is.
    EXPECT_EQ(shrunk.cursor(), cursor < 1356 ? cursor : 0);

    const size_t allocationsBefore = allocationProbe::count();
    engine->roomSize = 1.5f;
    engine->recalculate();
    EXPECT_EQ(allocationProbe::count(), allocationsBefore);  // 1.5 fits every earlier size
}

// A running engine never allocates for a bigger room: the start reserved the largest.
TEST(ReverbEngine, GrowingTheRoomAfterTheStartAllocatesNothing) {
    // The rates run from low to high because the reservation made at the start has to scale with
    // the rate as well.
    for (float rate : {8000.0f, 44100.0f, 384000.0f}) {
        SCOPED_TRACE(rate);
        auto engine = started(roomOf(0.1f), rate, 2);
        Buffers b(700);
        fillNoise(b, 5);
        // Read after the engine has started and the noise buffers are built, so only the room
        // changes and the processing are counted.
        const size_t before = allocationProbe::count();
        for (float room : {1.0f, 3.0f, 50.0f}) {  // 50 is held to the largest room
            engine->roomSize = room;
            engine->recalculate();
            engine->processBlock(b.inputs, b.outputs, b.frames(), true, 2);
        }
        EXPECT_EQ(allocationProbe::count(), before);
        // The longest comb of the wider channel. Length equal to capacity shows that room 50 was
        // limited to exactly the size reserved, with nothing left over.
        const DelayLine& last = engine->comb(1, 7).line;
        EXPECT_EQ(last.length(), last.capacity());
    }
}

TEST(ReverbEngine, RecalculatingUnchangedFieldsLeavesEveryMemoryAlone) {
    ProgramRecord program;
    program.loadFactoryProgram(3);  // both filters on
    auto engine = started(program, 44100.0f, 2);
    Buffers b(2000);
    fillNoise(b, 2);
    engine->processBlock(b.inputs, b.outputs, b.frames(), true, 2);
    // Taken by value after a block of noise, so the copies hold the filters' running history
    // besides their coefficients. A recalculation that reset either one would show in the byte
    // comparison below.
    const BiquadFilter filters[2] = {engine->lowPass(1), engine->highPass(0)};
    const std::vector<float> comb = lineContent(engine->comb(1, 5).line);
    const std::vector<float> allpass = lineContent(engine->allpass(0, 2).line);
    // Called twice, so a change that appears only on a repeated call is caught too.
    engine->recalculate();
    engine->recalculate();
    EXPECT_EQ(std::memcmp(&filters[0], &engine->lowPass(1), sizeof(BiquadFilter)), 0);
    EXPECT_EQ(std::memcmp(&filters[1], &engine->highPass(0), sizeof(BiquadFilter)), 0);
    EXPECT_EQ(lineContent(engine->comb(1, 5).line), comb);
    EXPECT_EQ(lineContent(engine->allpass(0, 2).line), allpass);
}

// The kernels run the all-passes on from one call to the next without moving their lines;
// whoever looks at a line sees it as the samples run so far left it, whatever the blocks were
// (small ones run past the lines' slides), and looking changes nothing that follows.
TEST(ReverbEngine, AllpassLinesLookedAtHoldEverySampleRunSoFar) {
    // Both engines get the same samples and differ only in how the calls divide them.
    auto small = started(ProgramRecord{}, 44100.0f, 2);
    auto whole = started(ProgramRecord{}, 44100.0f, 2);
    Buffers b(9000);
    fillNoise(b, 8);
    // The copy owns its samples and output space, so neither engine can write into what the other
    // reads.
    Buffers bySmall = b;
    constexpr int32_t block = 37;  // slides come at other samples than with whole pieces
    // 9000 is no multiple of 37: after 243 whole blocks the last call has 9 frames, which also
    // covers a short remainder.
    for (int32_t start = 0; start < b.frames(); start += block) {
        const float* in[2] = {bySmall.inputs[0] + start, bySmall.inputs[1] + start};
        float* out[2] = {bySmall.outputs[0] + start, bySmall.outputs[1] + start};
        small->processBlock(in, out, std::min(block, b.frames() - start), true, 2);
    }
    whole->processBlock(b.inputs, b.outputs, b.frames(), true, 2);
    for (int32_t c = 0; c < 2; ++c)
        for (int32_t k = 0; k < tuning::allpassCount; ++k)
            ASSERT_EQ(lineContent(small->allpass(c, k).line),
                      lineContent(whole->allpass(c, k).line))
                << "channel " << c << " all-pass " << k;
    // Both engines go on from the state they had when looked at. A look that disturbed a line, or
    // left the two in different states, would show in these 700 samples.
    fillNoise(b, 9);
    bySmall = b;
    small->processBlock(bySmall.inputs, bySmall.outputs, 700, true, 2);
    whole->processBlock(b.inputs, b.outputs, 700, true, 2);
    for (int32_t c = 0; c < 2; ++c) EXPECT_EQ(bySmall.out[c], b.out[c]) << "channel " << c;
}

TEST(ReverbEngine, BeforeItsFirstStartItTouchesNoBuffer) {
    ReverbEngine engine;
    engine.recalculate();  // a parameter set before the first start
    EXPECT_FALSE(engine.comb(0, 0).line.hasBuffer());
    // Only the first channel's filter has been set up, at the default rate; the second still holds
    // 0 because no start has yet asked for two channels.
    EXPECT_EQ(engine.lowPass(0).lastSampleRate, 44100.0f);
    EXPECT_EQ(engine.lowPass(1).lastSampleRate, 0.0f);
    // The outputs are filled with 0.5 rather than zero, so that writing silence would be noticed
    // as well as writing sound.
    Buffers b(64, 0.5f);
    b.in[0][3] = 1.0f;
    engine.processBlock(b.inputs, b.outputs, b.frames(), true, 2);
    for (int c = 0; c < 2; ++c)
        for (float v : b.out[c]) EXPECT_EQ(v, 0.5f);
}

TEST(ReverbEngine, GateStartsClosedWhenOnAndOpenWhenOff) {
    ProgramRecord drums;
    drums.loadFactoryProgram(10);
    // A closed gate at the start keeps the first samples from passing before the level has opened
    // it; with the gate off, a gain of 1 lets everything through.
    EXPECT_EQ(started(drums, 44100.0f, 2)->gates[1].gain, 0.0f);
    ProgramRecord standard;
    EXPECT_EQ(started(standard, 44100.0f, 2)->gates[1].gain, 1.0f);
}

TEST(ReverbEngine, ProcessingAllocatesNothing) {
    ProgramRecord program;
    program.loadFactoryProgram(5);
    program.stereoMix = 0.5f;
    // The high rate and 9000 frames make one call run through many pieces, and the cross-feed is
    // in use, so buffers needed by either would have to exist already.
    auto engine = started(program, 96000.0f, 2);
    Buffers b(9000);
    fillNoise(b, 3);
    const size_t before = allocationProbe::count();
    engine->processBlock(b.inputs, b.outputs, b.frames(), true, 2);
    // A short call in adding mode follows, because it may take other paths than the long replacing
    // one.
    engine->processBlock(b.inputs, b.outputs, 17, false, 2);
    EXPECT_EQ(allocationProbe::count(), before);
}

// Without delay memory the engine passes the dry part and never touches a missing line.
TEST(ReverbEngine, WithoutMemoryItPassesTheDryPartOnly) {
    ProgramRecord program;
    program.wetDry = 0.25f;  // dry 0.5
    ReverbEngine engine;
    engine.loadProgram(program);
    // Failure is switched on around the start alone, so the test's own buffers and messages are
    // not affected.
    allocationProbe::failNothrow(true);
    engine.start(44100.0f, 2);
    allocationProbe::failNothrow(false);
    EXPECT_FALSE(engine.isReady());
    // The fill of 9 makes an output the engine left untouched fail the comparison.
    Buffers b(100, 9.0f);
    fillNoise(b, 4);
    engine.processBlock(b.inputs, b.outputs, b.frames(), true, 2);
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < 100; ++j) ASSERT_EQ(b.out[c][j], 0.5f * b.in[c][j]);

    // The failed start must leave the engine in a state from which a second start can succeed,
    // without loading the program again.
    engine.start(44100.0f, 2);  // memory is back: the next start works
    EXPECT_TRUE(engine.isReady());
}

// Fields outside their ranges (normalized values beyond 0..1, foreign chunks) are limited
// where the engine uses them: every line stays between one sample and a sane length, the
// pre-delay stays inside its line, the sound stays finite, and the record keeps the values.
TEST(ReverbEngine, FieldsOutsideTheirRangesAreLimitedWhereUsed) {
    // A pointer to member lets one loop set any float field and later read the same field back
    // from the engine, which inherits the record.
    struct Case {
        const char* name;
        float ProgramRecord::*field;
        float value;
    };
    const Case cases[] = {
        {"roomSize", &ProgramRecord::roomSize, notANumber},
        {"roomSize", &ProgramRecord::roomSize, -4.0f},
        {"roomSize", &ProgramRecord::roomSize, 500.0f},
        {"roomSize", &ProgramRecord::roomSize, 1e30f},
        {"roomSize", &ProgramRecord::roomSize, infinity},
        {"preDelayMs", &ProgramRecord::preDelayMs, 250.0f},
        {"preDelayMs", &ProgramRecord::preDelayMs, -10.0f},
        {"preDelayMs", &ProgramRecord::preDelayMs, notANumber},
        {"decay", &ProgramRecord::decay, 7.0f},
        {"decay", &ProgramRecord::decay, -3.0f},
        {"decay", &ProgramRecord::decay, notANumber},
        {"damping", &ProgramRecord::damping, 2.5f},
        {"damping", &ProgramRecord::damping, -1.0f},
        {"wetDry", &ProgramRecord::wetDry, notANumber},
        {"wetDry", &ProgramRecord::wetDry, -2.0f},
        {"stereoMix", &ProgramRecord::stereoMix, notANumber},
        {"stereoMix", &ProgramRecord::stereoMix, -1.0f},
        {"highPassHz", &ProgramRecord::highPassHz, notANumber},
        {"highPassHz", &ProgramRecord::highPassHz, 1e9f},
        {"lowPassHz", &ProgramRecord::lowPassHz, -5.0f},
        {"lowPassHz", &ProgramRecord::lowPassHz, notANumber},
    };
    // The longest comb allowed at 44100 Hz: (1617 + 23) * 3 = 4920, plus one sample of margin.
    const int32_t longestComb = static_cast<int32_t>((1617 + 23) * 3.0f) + 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " = " << c.value);
        ProgramRecord program;
        // Set before the field under test, so that the stereoMix cases overwrite it while the
        // others run with cross-feed.
        program.stereoMix = 0.5f;
        program.*(c.field) = c.value;
        auto engine = started(program, 44100.0f, 2);
        for (int ch = 0; ch < 2; ++ch) {
            for (int k = 0; k < 8; ++k) {
                EXPECT_GE(engine->comb(ch, k).line.length(), 1);
                EXPECT_LE(engine->comb(ch, k).line.capacity(), longestComb);
            }
            // The index must lie inside the line even for a delay of 250, -10 or NaN ms, or the
            // first read would leave the buffer.
            EXPECT_GE(engine->preDelay(ch).readIndex, 0);
            EXPECT_LT(engine->preDelay(ch).readIndex, engine->preDelay(ch).line.length());
        }
        Buffers b(20000);
        fillNoise(b, 5);
        engine->processBlock(b.inputs, b.outputs, b.frames(), true, 2);
        for (int ch = 0; ch < 2; ++ch)
            for (float v : b.out[ch]) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 100.0f) << v;
        // Compared by bits, because a NaN that was kept intact would fail an ordinary equality.
        const float kept = (*engine).*(c.field);
        EXPECT_TRUE(sameBits(kept, c.value));
    }
}

TEST(ReverbEngine, GateFieldsOutsideTheirRangesStayHarmless) {
    for (float sensitivity : {notANumber, -50.0f, 1e30f}) {
        for (float fade : {notANumber, -5.0f}) {
            SCOPED_TRACE(testing::Message() << sensitivity << " ms, fade " << fade);
            ProgramRecord program;
            program.loadFactoryProgram(10);
            for (ChannelGate& g : program.gates) {
                g.sensitivityMs = sensitivity;
                g.fadeOutMs = fade;
            }
            auto engine = started(program, 44100.0f, 2);
            Buffers b(20000);
            fillNoise(b, 6);
            // Noise for 8000 samples gives the gate something to open on, and the 12000 zeros
            // after it give it time to close, so the faulty sensitivity and the faulty fade both
            // come into play.
            for (int c = 0; c < 2; ++c)
                for (int j = 8000; j < 20000; ++j) b.in[c][j] = 0.0f;
            engine->processBlock(b.inputs, b.outputs, b.frames(), true, 2);
            for (int c = 0; c < 2; ++c) {
                // A negative fade or a NaN step could carry the gain out of 0 to 1 or leave it
                // NaN; a NaN fails both comparisons.
                EXPECT_GE(engine->gates[c].gain, 0.0f);
                EXPECT_LE(engine->gates[c].gain, 1.0f);
                for (float v : b.out[c]) ASSERT_TRUE(std::isfinite(v));
            }
        }
    }
}

TEST(ReverbEngine, RatesOutsideAnyAudioRangeGiveUsableLines) {
    struct Case {
        float rate, used;
    };
    // Zero, negative and NaN rates fall back to 44100, and a huge one is held to 768000. A rate of
    // 1 Hz is accepted as it is.
    for (Case c : {Case{0.0f, 44100.0f}, Case{-48000.0f, 44100.0f}, Case{notANumber, 44100.0f},
                   Case{1e12f, 768000.0f}, Case{1.0f, 1.0f}}) {
        SCOPED_TRACE(c.rate);
        ProgramRecord program;
        program.loadFactoryProgram(3);
        auto engine = started(program, c.rate, 2);
        EXPECT_EQ(engine->rate(), c.used);
        // At 1 Hz even the longest all-pass would be cut to nothing, as 579 / 44100 is below 1, so
        // the lower limit of one sample has to hold.
        for (int k = 0; k < 4; ++k) EXPECT_GE(engine->allpass(1, k).line.length(), 1);
        Buffers b(3000);
        fillNoise(b, 7);
        engine->processBlock(b.inputs, b.outputs, b.frames(), true, 2);
        for (int ch = 0; ch < 2; ++ch)
            for (float v : b.out[ch]) ASSERT_TRUE(std::isfinite(v));
    }
}

// A NaN or infinity from the host is taken as silence: the output is what the same input
// with zeros in those samples gives, in the bad block and after it.
TEST(ReverbEngine, NonFiniteInputSamplesReadAsSilence) {
    for (float bad : {notANumber, infinity, -infinity}) {
        for (bool replacing : {true, false}) {
            SCOPED_TRACE(testing::Message() << bad << (replacing ? " replacing" : " adding"));
            ProgramRecord program;
            program.loadFactoryProgram(3);  // filters on
            program.stereoMix = 0.3f;
            // With the gates on, the bad samples also meet the level detection, where a single NaN
            // could otherwise stay in the envelope for good.
            program.gates[0].gateOn = program.gates[1].gateOn = 1.0f;
            auto poisoned = started(program, 44100.0f, 2);
            auto clean = started(program, 44100.0f, 2);
            // The block before the bad one fills the lines, and the block after it shows whether
            // anything was left behind.
            for (int block = 0; block < 3; ++block) {
                Buffers a(3000), b(3000);
                fillNoise(a, 10 + block);
                fillNoise(b, 10 + block);
                if (block == 1) {
                    // Covers the first and the last sample of the block as well as one near the
                    // start; the other channel gets its bad sample in the middle.
                    for (int j : {0, 7, 2999}) a.in[0][j] = bad, b.in[0][j] = 0.0f;
                    a.in[1][1500] = bad, b.in[1][1500] = 0.0f;
                }
                poisoned->processBlock(a.inputs, a.outputs, a.frames(), replacing, 2);
                clean->processBlock(b.inputs, b.outputs, b.frames(), replacing, 2);
                EXPECT_EQ(firstDifference(a.out[0], b.out[0]), -1) << "block " << block;
                EXPECT_EQ(firstDifference(a.out[1], b.out[1]), -1) << "block " << block;
            }
        }
    }
}

// Finite input so large that it overflows a filter leaves an infinity inside the channel;
// the check after each piece silences the channel instead of letting it ring.
TEST(ReverbEngine, OverflowInsideAChannelIsCleared) {
    ProgramRecord program;
    program.loadFactoryProgram(3);  // filters on
    // 50 ms is 2205 samples, more than the 2000 loud ones, so the delayed signal of the loud block
    // would not yet have come out when the second call begins.
    program.preDelayMs = 50.0f;
    auto engine = started(program, 44100.0f, 2);
    Buffers loud(2000);
    // The values lie just under the largest float, about 3.4e38. Being finite, they pass the input
    // check, and their alternating sign lets the terms of a filter add up beyond the range.
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < 2000; ++j) loud.in[c][j] = (j % 2 ? 3e38f : -3e38f);
    engine->processBlock(loud.inputs, loud.outputs, loud.frames(), true, 2);
    Buffers after(20000);
    fillNoise(after, 9);
    // Only this second block is judged; what the loud block itself puts out is left open.
    engine->processBlock(after.inputs, after.outputs, after.frames(), true, 2);
    for (int c = 0; c < 2; ++c)
        for (float v : after.out[c]) ASSERT_TRUE(std::isfinite(v));
}

// That check comes after each piece, and no piece is longer than the longest pre-delay: at
// low rates, where that is under 1024 samples, an overflowed channel is silenced that soon.
// One long call then sounds as calls of one piece each do, the overflow and after.
TEST(ReverbEngine, OverflowIsClearedAfterPiecesNoLongerThanThePreDelay) {
    struct Case {
        float rate;
        int32_t piece;  // min(1024, the longest pre-delay's samples)
    };
    // The longest pre-delay is 100 ms plus one sample: 1000 Hz gives 101 and 10000 Hz gives 1001,
    // while 44100 Hz gives 4411, which the limit of 1024 cuts.
    for (Case c : {Case{1.0f, 1}, Case{1000.0f, 101}, Case{8000.0f, 801}, Case{10000.0f, 1001},
                   Case{44100.0f, 1024}}) {
        SCOPED_TRACE(c.rate);
        ProgramRecord program;
        program.loadFactoryProgram(3);  // filters on
        program.preDelayMs = 0.0f;      // the piece follows the longest delay, not this one
        auto whole = started(program, c.rate, 2);
        auto split = started(program, c.rate, 2);
        for (int block = 0; block < 2; ++block) {
            Buffers a(6000);
            fillNoise(a, 40 + block);
            // At 1000 Hz these 300 samples reach into the third piece of 101, so the channel is
            // cleared more than once before ordinary noise follows.
            if (block == 0)
                for (int ch = 0; ch < 2; ++ch)
                    for (int j = 0; j < 300; ++j) a.in[ch][j] = (j % 2 ? 3e38f : -3e38f);
            // Copied before the first engine runs, so both start from the same input and the same
            // empty outputs.
            Buffers b(a);
            whole->processBlock(a.inputs, a.outputs, a.frames(), true, 2);
            // The last call may be shorter, as 6000 = 59 * 101 + 41. The next block begins a new
            // piece in both engines, which keeps them in step.
            for (int32_t start = 0; start < b.frames(); start += c.piece) {
                const int32_t frames = std::min<int32_t>(c.piece, b.frames() - start);
                const float* in[2] = {b.inputs[0] + start, b.inputs[1] + start};
                float* out[2] = {b.outputs[0] + start, b.outputs[1] + start};
                split->processBlock(in, out, frames, true, 2);
            }
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_EQ(firstDifference(a.out[ch], b.out[ch]), -1) << "block " << block;
        }
    }
}

TEST(ReverbEngine, MonoNeverAddsTwiceIntoOneSharedOutput) {
    ProgramRecord program;
    // All wet, so the comparison rests on the reverb's own output and the dry impulse does not
    // take part.
    program.wetDry = 0.0f;
    auto single = started(program, 44100.0f, 1);
    auto shared = started(program, 44100.0f, 1);
    Buffers a(3000), b(3000);
    a.in[0][0] = b.in[0][0] = 1.0f;
    single->processBlock(a.inputs, a.outputs, a.frames(), false, 1);
    // Both output pointers name the same buffer. Adding the mono result once per output would
    // double it there, and the single-output engine would differ.
    float* both[2] = {b.out[0].data(), b.out[0].data()};
    shared->processBlock(b.inputs, both, b.frames(), false, 2);
    EXPECT_EQ(firstDifference(a.out[0], b.out[0]), -1);
}

// Foreign chunks: any 288 bytes taken as a program must leave the engine bounded and its
// sound finite.
TEST(ReverbEngine, RandomRecordImagesKeepTheEngineBoundedAndFinite) {
    std::mt19937 rng(testSeed(31));
    std::uniform_int_distribution<int> byte(0, 255);
    // This bound is for 44100 Hz, and the engine here runs at 48000 Hz. The check below therefore
    // allows twice as much, which leaves room for 1640 * 48000 / 44100 * 3 = 5355.
    const int32_t longestComb = static_cast<int32_t>((1617 + 23) * 3.0f) + 1;
    // One engine lives through all the images, so what one program leaves in the lines is still
    // there when the next is loaded.
    auto engine = started(ProgramRecord(), 48000.0f, 2);
    for (int image = 0; image < 200; ++image) {
        std::vector<uint8_t> bytes(ProgramRecord::imageSize);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(byte(rng));
        ProgramRecord foreign;
        foreign.readImage(bytes.data());
        // Loading without a restart is the harder case: new fields meet lines and filters that are
        // already running.
        engine->loadProgram(foreign);
        if (image % 20 == 0) engine->start(48000.0f, 2);  // a restart now and then
        Buffers b(700);
        fillNoise(b, static_cast<uint32_t>(image));
        engine->processBlock(b.inputs, b.outputs, b.frames(), image % 2 == 0, 2);
        for (int c = 0; c < 2; ++c) {
            for (int k = 0; k < 8; ++k)
                ASSERT_LE(engine->comb(c, k).line.capacity(), 2 * longestComb) << "image " << image;
            for (float v : b.out[c]) ASSERT_TRUE(std::isfinite(v)) << "image " << image;
            ASSERT_GE(engine->gates[c].gain, 0.0f);
            ASSERT_LE(engine->gates[c].gain, 1.0f);
        }
    }
}

// More Decay rings longer: the time a tail takes to fall 60 dB below its level where the sound
// stopped grows with every step of Decay, and every tail does fall that far.
TEST(ReverbEngine, MoreDecayGivesALongerTail) {
    constexpr int32_t window = 441;  // 10 ms
    // 800 windows of 10 ms listen for 8 seconds, the time within which even the highest Decay here
    // must fade.
    constexpr int32_t windows = 800;
    int32_t shorter = 0;
    for (float decay : {0.2f, 0.5f, 0.7f, 0.84f, 0.93f}) {
        SCOPED_TRACE(decay);
        ProgramRecord program = plainProgram();
        program.decay = decay;
        auto engine = started(program, 44100.0f, 2);
        Buffers burst(4410);
        // A tenth of a second of noise excites the combs at many frequencies, where a single
        // impulse would give less energy to measure.
        fillNoise(burst, 7, 0.5f);
        engine->processBlock(burst.inputs, burst.outputs, burst.frames(), true, 2);
        std::vector<double> energy;
        for (int32_t w = 0; w < windows; ++w) {
            Buffers quiet(window);
            engine->processBlock(quiet.inputs, quiet.outputs, window, true, 2);
            double e = 0.0;
            for (const std::vector<float>& channel : quiet.out)
                for (float v : channel) e += static_cast<double>(v) * v;
            energy.push_back(e);
        }
        ASSERT_GT(energy[0], 0.0);
        // Searching from the back finds the last window still above the limit, so a short dip in
        // an uneven tail does not count as its end. Energy goes with the square of level, so 60 dB
        // is a factor of 1e-6.
        int32_t end = windows;  // the first window from which on all stay 60 dB down
        while (end > 0 && energy[end - 1] < energy[0] * 1e-6) --end;
        EXPECT_LT(end, windows) << "the tail never fell 60 dB";
        // Each tail must last over a fifth longer than the one before: after 50 windows the next
        // needs more than 60. The first only has to exceed 0.
        EXPECT_GT(end, shorter + shorter / 5) << "not longer than the tail of less Decay";
        shorter = end;
    }
}
