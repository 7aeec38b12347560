/*
 * Runs the reverb engine's building blocks one at a time: delay lines, comb, all-pass, pre-delay,
 * second-order filter and channel gate. Each is driven with impulses, constant levels, alternating
 * samples or silence, and the result is compared with values worked out in advance, often exactly.
 * Small helpers number a line's samples, read them back or collect the gate's gains. Several tests
 * read or set a block's public fields directly, either to reach a state quickly or to see memory
 * that the output would not show. A recurring demand is that tiny values end as exact zero instead
 * of lingering as subnormals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "engine/blocks/AllpassFilter.h"
#include "engine/blocks/BiquadFilter.h"
#include "engine/blocks/ChannelGate.h"
#include "engine/blocks/CombFilter.h"
#include "engine/blocks/DelayLine.h"
#include "engine/blocks/Flush.h"
#include "engine/blocks/PreDelayLine.h"
#include "engine/blocks/SlidingDelayLine.h"

namespace {

// Comparing bits tells -0.0f from 0.0f, which == treats as equal, and lets a NaN match itself,
// which == never does.
uint32_t bitsOf(float v) { return std::bit_cast<uint32_t>(v); }

// Writes 1, 2, 3, ... through the line's cursor so positions can be recognised.
void numberLine(DelayLine& line) {
    // One full length of advances brings the cursor round to where it began, so a fresh line is
    // numbered from position 0 and has its cursor back at 0.
    for (int32_t i = 0; i < line.length(); ++i) {
        line.write(static_cast<float>(i + 1));
        line.advance();
    }
}

std::vector<float> contentOf(const DelayLine& line) {
    std::vector<float> v;
    // Positions count from the start of the line's memory and not from the cursor, so moving the
    // cursor leaves this result unchanged.
    for (int32_t i = 0; i < line.length(); ++i) v.push_back(line.at(i));
    return v;
}

void advanceBy(DelayLine& line, int32_t n) {
    for (int32_t i = 0; i < n; ++i) line.advance();
}

}  // namespace

TEST(Flush, ZeroExponentBecomesPositiveZeroAndNothingElseChanges) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float in;
        uint32_t out;
    };
    // The cases sit on both sides of the boundary: 0x007fffff is the largest subnormal and must
    // vanish, while FLT_MIN, the next value up, must survive. Infinity and NaN have all exponent
    // bits set, so they pass through unchanged.
    const Case cases[] = {
        {0.0f, 0u},
        {-0.0f, 0u},
        {std::numeric_limits<float>::denorm_min(), 0u},
        {-std::bit_cast<float>(0x007fffffu), 0u},
        {FLT_MIN, bitsOf(FLT_MIN)},
        {-FLT_MIN, bitsOf(-FLT_MIN)},
        {1.0f, bitsOf(1.0f)},
        {-inf, bitsOf(-inf)},
        {nan, bitsOf(nan)},
    };
    for (const Case& c : cases) EXPECT_EQ(bitsOf(flushed(c.in)), c.out) << c.in;
}

TEST(DelayLine, GrowingKeepsSamplesAndCursorAndZeroesTheTail) {
    DelayLine line;
    ASSERT_TRUE(line.resize(4));
    numberLine(line);
    advanceBy(line, 2);
    ASSERT_TRUE(line.resize(7));
    EXPECT_EQ(contentOf(line), (std::vector<float>{1, 2, 3, 4, 0, 0, 0}));
    EXPECT_EQ(line.cursor(), 2);
    EXPECT_EQ(line.capacity(), 7);
}

TEST(DelayLine, ShrinkingKeepsACursorInsideAndRewindsOneOutside) {
    struct Case {
        int32_t cursor, newLength, expectedCursor;
    };
    // A line of 3 has positions 0 to 2. Cursor 2 is therefore kept, while cursor 3 is one past the
    // end and goes back to 0 instead of being held at 2.
    for (Case c : {Case{2, 3, 2}, Case{3, 3, 0}, Case{5, 2, 0}}) {
        DelayLine line;
        line.resize(6);
        advanceBy(line, c.cursor);
        line.resize(c.newLength);
        EXPECT_EQ(line.cursor(), c.expectedCursor) << c.cursor << " -> " << c.newLength;
        EXPECT_EQ(line.capacity(), 6);  // the allocation never shrinks
    }
}

TEST(DelayLine, GrowingAgainAfterShrinkingZeroesTheReusedSamples) {
    DelayLine line;
    line.resize(6);
    numberLine(line);
    line.resize(2);
    // The allocation still has room for 6, so this growth finds the old 3, 4 and 5 in memory.
    // Unless they are zeroed, they would sound again as stale echoes.
    line.resize(5);
    EXPECT_EQ(contentOf(line), (std::vector<float>{1, 2, 0, 0, 0}));
}

TEST(DelayLine, NeverShorterThanOneSampleAndClearKeepsTheCursor) {
    DelayLine line;
    EXPECT_FALSE(line.hasBuffer());
    line.resize(0);
    EXPECT_EQ(line.length(), 1);
    line.resize(-5);
    EXPECT_EQ(line.length(), 1);
    line.resize(3);
    numberLine(line);
    line.advance();
    line.clear();
    EXPECT_EQ(contentOf(line), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(line.cursor(), 1);
}

TEST(DelayLine, MovesButNeverCopies) {
    static_assert(!std::is_copy_constructible_v<DelayLine>);
    static_assert(!std::is_copy_assignable_v<DelayLine>);
    // The comb holds a DelayLine, so it must be as uncopyable as the line itself.
    static_assert(!std::is_copy_constructible_v<CombFilter>);
    DelayLine a;
    a.resize(3);
    numberLine(a);
    DelayLine b(std::move(a));
    EXPECT_EQ(contentOf(b), (std::vector<float>{1, 2, 3}));
    // Looking at the moved-from line is deliberate: it must have given up its buffer and report
    // length 0, so its length no longer describes memory that b now owns.
    EXPECT_FALSE(a.hasBuffer());
    EXPECT_EQ(a.length(), 0);
}

TEST(CombFilter, WithoutFeedbackAnImpulseComesBackOnceAfterTheLength) {
    CombFilter comb;
    comb.line.resize(5);
    // No feedback is set, so damping must not show in the output: the echo at sample 5 is the full
    // 1.0, not a filtered share of it.
    comb.setDamping(0.3f);
    std::vector<float> out;
    for (int i = 0; i < 16; ++i) out.push_back(comb.step(i == 0 ? 1.0f : 0.0f));
    std::vector<float> expected(16, 0.0f);
    expected[5] = 1.0f;
    EXPECT_EQ(out, expected);
}

TEST(CombFilter, UndampedLoopRepeatsWithTheFeedbackGain) {
    CombFilter comb;
    comb.line.resize(4);
    comb.setFeedback(0.5f);
    comb.setDamping(0.0f);
    std::vector<float> out;
    for (int i = 0; i < 13; ++i) out.push_back(comb.step(i == 0 ? 1.0f : 0.0f));
    // One trip takes 4 samples and each further trip halves the echo: 1 at 4, 0.5 at 8, 0.25 at
    // 12. These are powers of two, so exact comparison holds.
    std::vector<float> expected(13, 0.0f);
    expected[4] = 1.0f;
    expected[8] = 0.5f;
    expected[12] = 0.25f;
    EXPECT_EQ(out, expected);
}

TEST(CombFilter, SubnormalsInLineAndStoreAreFlushed) {
    CombFilter comb;
    comb.line.resize(2);
    comb.setFeedback(0.5f);
    comb.setDamping(0.5f);
    comb.filterStore = FLT_MIN;  // halving it would give a subnormal
    // Written without advancing, so the next step reads this very sample. The line and the store
    // then both offer a subnormal in a single step.
    comb.line.write(std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(bitsOf(comb.step(0.0f)), 0u);
    EXPECT_EQ(bitsOf(comb.filterStore), 0u);
}

// Whatever the line's length against its slack, and whether a caller goes one sample at a
// time or in runs of up to a piece, every sample read is the one written a line ago, across
// the slides back to the memory's start (which overlap when the line is longer than the slack).
TEST(SlidingDelayLine, ReadsWhatWasWrittenALineAgoAcrossSlides) {
    constexpr int32_t slack = SlidingDelayLine::slack;
    // The lengths fall on both sides of the slack, so both kinds of slide occur: those whose
    // source and target are apart and those where they overlap.
    for (int32_t length : {1, 7, slack - 1, slack + 5, 3 * slack}) {
        for (bool runs : {false, true}) {
            SCOPED_TRACE(testing::Message() << "length " << length << (runs ? ", runs" : ""));
            SlidingDelayLine line;
            ASSERT_TRUE(line.resize(length));
            const int32_t total = 3 * slack + 2 * length;
            // Values start at 1, so a written sample is never mistaken for the silence expected
            // during the first length samples.
            auto valueAt = [](int32_t t) { return static_cast<float>(t + 1); };
            auto expected = [&](int32_t t) { return t < length ? 0.0f : valueAt(t - length); };
            // The body advances t; the header only chooses the next run's length. The remainder by
            // a piece plus 97 makes runs end at changing places relative to the line's length.
            for (int32_t t = 0, step = 1; t < total; step = step % tuning::pieceFrames + 97) {
                if (!runs) {
                    ASSERT_EQ(line.read(), expected(t)) << t;
                    line.write(valueAt(t));
                    line.advance();
                    ++t;
                    continue;
                }
                const int32_t n = std::min(step, total - t);
                // Room is asked for before the two pointers are taken, because a slide moves the
                // samples and would leave earlier pointers at the wrong place.
                line.roomFor(n);
                const float* from = line.readPosition();
                float* to = line.writePosition();
                // Reading and writing must alternate. With a length of 1, from[1] is the sample
                // just stored through to[0], so reading the whole run first would return old data.
                for (int32_t j = 0; j < n; ++j) {
                    ASSERT_EQ(from[j], expected(t + j)) << t + j;
                    to[j] = valueAt(t + j);
                }
                line.advanceBy(n);
                t += n;
            }
        }
    }
}

TEST(AllpassFilter, ImpulseResponseInvertsThenHalvesEachTrip) {
    AllpassFilter allpass;
    allpass.line.resize(3);
    std::vector<float> out;
    for (int i = 0; i < 10; ++i) out.push_back(allpass.step(i == 0 ? 1.0f : 0.0f));
    // With a line of 3, the impulse leaves at once inverted, then returns after 3 samples at full
    // size, after 6 at 0.5 and after 9 at 0.25.
    EXPECT_EQ(out, (std::vector<float>{-1, 0, 0, 1, 0, 0, 0.5f, 0, 0, 0.25f}));
}

TEST(AllpassFilter, SubnormalFromTheLineIsFlushed) {
    AllpassFilter allpass;
    allpass.line.resize(1);
    allpass.line.write(-std::numeric_limits<float>::denorm_min());
    // In a line of one sample, advancing wraps to the same position, so the step reads the
    // subnormal just written. It is negative, so a result of -0.0f would fail as well.
    allpass.line.advance();
    EXPECT_EQ(bitsOf(allpass.step(0.0f)), 0u);
}

namespace {

// Samples until an impulse written now comes out of the pre-delay.
int32_t preDelayOf(PreDelayLine& pre) {
    // The search goes past the longest delay, so an impulse that comes out too late or not at all
    // ends in -1 instead of an endless loop.
    for (int32_t i = 0; i <= pre.longest + 1; ++i)
        if (pre.step(i == 0 ? 1.0f : 0.0f) != 0.0f) return i;
    return -1;
}

}  // namespace

TEST(PreDelayLine, DelaysByTheMillisecondsPlusOneSampleWithinItsLine) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float ms;
        int32_t samples;
    };
    // The line holds 100 ms at 44100 Hz plus one sample; longer, negative and NaN delays are
    // held to what it can do.
    const Case cases[] = {{0.0f, 1},      {1.0f, 45}, {50.0f, 2206}, {100.0f, 4411},
                          {250.0f, 4411}, {-3.0f, 1}, {nan, 1},      {1e30f, 4411}};
    for (const Case& c : cases) {
        // One millisecond is 44.1 samples, cut to 44, plus one gives 45. Starting at 1234 as well
        // matters because 50 ms reaches back 2206 samples, behind the start of the memory, so the
        // read index has to wrap and stay in range.
        for (int32_t advanced : {0, 1234}) {
            PreDelayLine pre;
            ASSERT_TRUE(pre.resize(4411));
            for (int32_t i = 0; i < advanced; ++i) pre.step(0.0f);  // a cursor away from 0
            pre.setDelay(44100.0f, c.ms);
            EXPECT_GE(pre.readIndex, 0);
            EXPECT_LT(pre.readIndex, pre.line.length());
            EXPECT_EQ(preDelayOf(pre), c.samples) << c.ms << " ms after " << advanced;
        }
    }
}

TEST(BiquadFilter, SetupWithUnchangedSettingsKeepsMemoryOtherwiseClearsIt) {
    struct Case {
        float frequency, rate;
        bool force, cleared;
    };
    const Case cases[] = {{1000, 44100, false, false},
                          {1000, 44100, true, true},
                          {1200, 44100, false, true},
                          {1000, 48000, false, true},
                          {1200, 0, true, false}};  // a rate of 0 changes nothing
    for (const Case& c : cases) {
        BiquadFilter f(FilterKind::LowPass);
        f.setup(1000.0f, 44100.0f, true);
        // A steady 0.7 leaves both x1 and y1 nonzero, so finding them at zero afterwards means
        // setup cleared them.
        for (int i = 0; i < 5; ++i) f.step(0.7f);
        const BiquadFilter before = f;
        f.setup(c.frequency, c.rate, c.force);
        SCOPED_TRACE(testing::Message() << c.frequency << " Hz " << c.rate << " force " << c.force);
        EXPECT_EQ(f.y1 == 0.0f && f.x1 == 0.0f, c.cleared);
        if (!c.cleared) {
            // Comparing the whole object covers the coefficients too: with a rate of 0, the
            // requested 1200 Hz must not have been taken over in part.
            EXPECT_EQ(std::memcmp(&f, &before, sizeof f), 0);
        }
    }
}

TEST(BiquadFilter, KindsPassTheirBandAndStayStableUpToAndPastHalfTheRate) {
    struct Case {
        FilterKind kind;
        float frequency, rate;
    };
    // The first two cases also check the pass band. The others sit at or above half the rate: 4000
    // Hz at 8000 is exactly half, and 9338 Hz at 8000 is even above the rate itself.
    const Case cases[] = {
        {FilterKind::LowPass, 1000, 44100},  {FilterKind::HighPass, 1000, 44100},
        {FilterKind::LowPass, 20000, 32000}, {FilterKind::LowPass, 10660, 16000},
        {FilterKind::HighPass, 5000, 8000},  {FilterKind::LowPass, 4000, 8000},
        {FilterKind::LowPass, 9338, 8000},   {FilterKind::HighPass, 10000, 11025}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.kind) << " " << c.frequency << " Hz at " << c.rate);
        BiquadFilter f(c.kind);
        f.setup(c.frequency, c.rate, true);
        // Poles inside the unit circle: the stability triangle of a second-order section.
        EXPECT_LT(std::fabs(f.a2), 1.0f);
        // Equality would already put a pole on the circle at 1 or -1, where the response no longer
        // dies away.
        EXPECT_LT(std::fabs(f.a1), 1.0f + f.a2);
        float peak = 0.0f;
        // Alternating signs make a tone at exactly half the rate, where a cutoff pushed too high
        // would show as a growing output.
        for (int i = 0; i < 20000; ++i)
            peak = std::max(peak, std::fabs(f.step(i % 2 ? 1.0f : -1.0f)));
        EXPECT_LT(peak, 4.0f);
        if (c.rate == 44100) {
            // A constant input makes all delayed terms equal, so the gain is the sum of the b
            // coefficients over one plus the a coefficients: 1 for a low-pass, 0 for a high-pass.
            const double dcGain = (f.b0 + f.b1 + f.b2) / (1.0 + f.a1 + f.a2);
            EXPECT_NEAR(dcGain, c.kind == FilterKind::LowPass ? 1.0 : 0.0, 1e-5);
        }
    }
}

// Poles close to 1 make a float32 filter circle around 1e-35 instead of decaying; falling
// quiet ends that, so an impulse's response reaches exact zero and stays there.
TEST(BiquadFilter, LowHighPassesAtHighRatesFallToExactZero) {
    struct Case {
        float hz, rate;
    };
    for (Case c : {Case{20.0f, 192000.0f}, Case{21.0f, 192000.0f}, Case{33.0f, 176400.0f},
                   Case{33.0f, 44100.0f}}) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz at " << c.rate);
        BiquadFilter f(FilterKind::HighPass);
        f.setup(c.hz, c.rate, true);
        f.step(1.0f);
        const int64_t frames = static_cast<int64_t>(3.0 * c.rate);
        int64_t lastNonZero = 0;
        for (int64_t n = 1; n < frames; ++n)
            if (f.step(0.0f) != 0.0f) lastNonZero = n;
        // Three seconds are run and the second half must be all zero. At 192000 Hz that means
        // 576000 frames, with the last nonzero one before 288000.
        EXPECT_LT(lastNonZero, static_cast<int64_t>(1.5 * c.rate));
    }
}

TEST(BiquadFilter, SubnormalOutputIsFlushed) {
    BiquadFilter f(FilterKind::LowPass);
    f.setup(1000.0f, 44100.0f, true);
    EXPECT_EQ(bitsOf(f.step(std::numeric_limits<float>::denorm_min() * 64)), 0u);
    // The stored output must be flushed too, since it feeds the following steps.
    EXPECT_EQ(bitsOf(f.y1), 0u);
}

namespace {

ChannelGate makeGate(float openThreshold, float closeThreshold, float fadeOutMs) {
    ChannelGate g{};
    g.gateOn = 1.0f;
    g.openThreshold = openThreshold;
    g.closeThreshold = closeThreshold;
    g.fadeOutMs = fadeOutMs;
    g.sensitivityMs = 10.0f;
    // The settings are in place before prepare and update run, so both see them. The gate comes
    // back switched on and closed, with a gain of 0.
    g.prepare(44100.0f);
    g.update(441);
    return g;
}

// Runs the gate over n samples of one level; returns the gains seen.
std::vector<float> run(ChannelGate& g, double level, int n) {
    std::vector<float> gains;
    for (int i = 0; i < n; ++i) {
        g.step(level);
        gains.push_back(g.gain);
    }
    return gains;
}

}  // namespace

// In silence the float64 envelopes would sink into subnormals and stay there, each step
// rounding back onto itself; they must reach exact zero.
TEST(ChannelGate, EnvelopesFallToExactZeroInSilence) {
    ChannelGate g = makeGate(0.1f, 0.05f, 10.0f);
    run(g, 1.0, 1000);
    run(g, 0.0, 400000);  // the slow envelope's 10 ms falls through 1e-308 in about 313 000
    EXPECT_EQ(g.fastEnv, 0.0);
    EXPECT_EQ(g.slowEnv, 0.0);
}

TEST(ChannelGate, StartsClosedOpensInAMillisecondAndFadesOverFadeOut) {
    ChannelGate g = makeGate(0.1f, 0.05f, 10.0f);
    EXPECT_EQ(g.gain, 0.0f);
    // One millisecond at 44100 Hz is 44.1 samples, cut to 44 for the fast envelope's decay.
    EXPECT_EQ(g.fastKeep, std::exp(-1.0 / 44.0));
    g.slowEnv = 1.0;  // as after a loud passage, so the opening is not cut short
    const std::vector<float> opening = run(g, 1.0, 100);
    const auto rise = std::find_if(opening.begin(), opening.end(), [](float v) { return v > 0; });
    const auto full = std::find(opening.begin(), opening.end(), 1.0f);
    ASSERT_NE(full, opening.end());
    // The first nonzero gain is 1/44.1. Forty-three samples later it is 44/44.1, still short of 1,
    // and the next one is held at exactly 1, hence a distance of 44.
    EXPECT_EQ(full - rise, 44);  // 1/44.1 per sample
    EXPECT_EQ(g.isRamping, 0);
    // Silence: the slow envelope sinks under 0.05 and the gain falls over 441 samples.
    const std::vector<float> closing = run(g, 0.0, 3000);
    const auto fall = std::find_if(closing.begin(), closing.end(), [](float v) { return v < 1; });
    const auto shut = std::find(closing.begin(), closing.end(), 0.0f);
    ASSERT_NE(shut, closing.end());
    // Ten milliseconds are 441 samples; one sample either way is allowed for rounding in the
    // repeated subtraction.
    EXPECT_NEAR(static_cast<double>(shut - fall), 441.0, 1.0);
    EXPECT_EQ(g.isOpen, 0);
}

// At the onset the slow envelope is still under the close threshold, so the gate opens
// and closes in the same sample until it has caught up.
TEST(ChannelGate, OnsetFlickersUntilTheSlowEnvelopeCatchesUp) {
    ChannelGate g = makeGate(0.1f, 0.05f, 10.0f);
    const std::vector<float> gains = run(g, 1.0, 300);
    // After 11 samples the fast envelope is near 0.22, above the 0.1 that opens, but the slow one
    // is near 0.025, below the 0.05 that closes. It passes 0.05 after about 23 samples, and then
    // the gain can rise.
    EXPECT_EQ(gains[10], 0.0f);
    EXPECT_EQ(gains.back(), 1.0f);
    EXPECT_EQ(g.isOpen, 1);
}

TEST(ChannelGate, ZeroFadeShutsAtTheFirstClosingStep) {
    ChannelGate g = makeGate(0.1f, 0.05f, 0.0f);
    run(g, 1.0, 100);
    ASSERT_EQ(g.gain, 1.0f);
    const std::vector<float> closing = run(g, 0.0, 3000);
    const auto firstFall =
        std::find_if(closing.begin(), closing.end(), [](float v) { return v < 1; });
    ASSERT_NE(firstFall, closing.end());
    // Without a fade there is no value in between: the first gain below 1 is already 0.
    EXPECT_EQ(*firstFall, 0.0f);
}

TEST(ChannelGate, ZeroCloseThresholdNeverCloses) {
    ChannelGate g = makeGate(0.1f, 0.0f, 10.0f);
    run(g, 1.0, 100);
    // A level falling towards 0 is never under a threshold of 0, so even 20000 silent samples,
    // about 45 times the slow envelope's 441, leave the gate open.
    for (float gain : run(g, 0.0, 20000)) ASSERT_EQ(gain, 1.0f);
}

TEST(ChannelGate, SwitchedOnWhileRunningPassesUntilItHasOpenedAndClosedOnce) {
    ChannelGate g = makeGate(0.1f, 0.05f, 1.0f);
    g.gateOn = 0.0f;
    g.update(441);
    // A gate that is switched off passes the signal unchanged. Switching it on again keeps this
    // gain, so sound is not cut off at that moment.
    EXPECT_EQ(g.gain, 1.0f);
    g.gateOn = 1.0f;
    g.update(441);
    for (float gain : run(g, 0.0, 2000)) ASSERT_EQ(gain, 1.0f);  // quiet, but never opened
    run(g, 1.0, 100);
    const std::vector<float> after = run(g, 0.0, 5000);
    EXPECT_EQ(after.back(), 0.0f);
}

TEST(ChannelGate, OpeningAndClosingInOneSampleEndsClosing) {
    ChannelGate g = makeGate(0.1f, 10.0f, 5.0f);  // the slow envelope is always under 10
    // The level has to be this high: one step lifts the fast envelope by about 1/44 of it, so 50
    // gives about 1.1 and opens, while a level of 1 would stay under 0.1.
    g.step(50.0);
    EXPECT_EQ(g.isOpen, 0);
    EXPECT_EQ(g.gain, 0.0f);
}

TEST(ChannelGate, FadeOutsideItsRangeStillEndsAtZero) {
    for (float fade : {-20.0f, std::numeric_limits<float>::quiet_NaN()}) {
        ChannelGate g = makeGate(0.1f, 0.05f, fade);
        run(g, 1.0, 100);
        for (float gain : run(g, 0.0, 3000)) {
            // These bounds also catch a gain that has become NaN, because every ordered comparison
            // with NaN is false.
            ASSERT_GE(gain, 0.0f) << fade;
            ASSERT_LE(gain, 1.0f) << fade;
        }
        EXPECT_EQ(g.gain, 0.0f);
    }
}
