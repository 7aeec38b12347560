// Every kernel of every table this processor runs, held sample by sample to the blocks' own
// one-sample steps (CombFilter, AllpassFilter, PreDelayLine, BiquadFilter, ChannelGate::step):
// the steps are the kernels' oracle, so an edit to either side shows here. Each case runs a
// kernel on one copy of the blocks and the steps on another, over pieces of random sizes and
// signals that reach the flush paths (loud, tiny, zero of either sign), and compares every
// output sample and the whole state after each piece, bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/blocks/AllpassFilter.h"
#include "engine/blocks/ChannelGate.h"
#include "engine/blocks/CombFilter.h"
#include "engine/blocks/InputFilters.h"
#include "engine/blocks/PreDelayLine.h"
#include "engine/kernels/KernelTable.h"
#include "tests/support/TestSeed.h"

namespace {

uint32_t bitsOf(float v) { return std::bit_cast<uint32_t>(v); }

// Signals a kernel must give the steps' bits on: loud noise, noise as quiet as a tail's last
// samples (products and sums near and in the subnormal range), silence of either sign, the
// smallest subnormals (whose products with a gain are zeros, though they are not), and a
// mixture of all of them sample by sample.
enum class Signal { Loud, Tiny, Silent, NegativeZero, Vanishing, Mixed };

struct SignalSource {
    std::mt19937& rng;
    std::uniform_real_distribution<float> noise{-1.0f, 1.0f};

    float next(Signal kind) {
        switch (kind) {
        case Signal::Loud: return noise(rng);
        case Signal::Tiny: return 1e-36f * noise(rng);
        case Signal::Silent: return 0.0f;
        case Signal::NegativeZero: return -0.0f;
        case Signal::Vanishing: {
            const float v = std::numeric_limits<float>::denorm_min();
            const float pick = noise(rng);
            return pick < -0.5f ? -v : pick < 0.0f ? 0.0f : pick < 0.5f ? v : 2.0f * v;
        }
        case Signal::Mixed: {
            const float pick = noise(rng);
            if (pick < -0.5f) return 0.0f;
            if (pick < 0.0f) return -0.0f;
            if (pick < 0.5f) return 1e-38f * noise(rng);
            return noise(rng);
        }
        }
        return 0.0f;
    }
    void fill(std::vector<float>& v, int32_t n, Signal kind) {
        v.resize(static_cast<size_t>(n));
        for (float& x : v) x = next(kind);
    }
};

// Pieces of one run: mostly loud so the lines fill, then a stretch of each other kind.
Signal signalOf(int32_t piece) {
    constexpr Signal order[] = {Signal::Loud,   Signal::Loud,         Signal::Tiny,  Signal::Silent,
                                Signal::Loud,   Signal::NegativeZero, Signal::Mixed, Signal::Tiny,
                                Signal::Silent, Signal::Vanishing};
    return order[piece % 10];
}

// Piece sizes up to a whole piece, with many that fill no whole tile.
int32_t pieceSize(std::mt19937& rng, int32_t limit) {
    std::uniform_int_distribution<int32_t> kind(0, 3), small(1, 20), any(1, limit);
    return std::min(kind(rng) == 0 ? small(rng) : any(rng), limit);
}

std::vector<const KernelTable*> tables() {
    auto all = KernelTable::available();
    return {all.begin(), all.end()};
}

class KernelOracle : public ::testing::TestWithParam<const KernelTable*> {
protected:
    const KernelTable& table() const { return *GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(EveryTable, KernelOracle, ::testing::ValuesIn(tables()),
                         [](const testing::TestParamInfo<const KernelTable*>& info) {
                             return std::string(info.param->name);
                         });

// The portable table runs on every processor, so this list is never empty; the x86 tables
// are listed wherever they run.
TEST(KernelTables, EveryProcessorRunsThePortableTable) {
    EXPECT_NE(KernelTable::named("portable"), nullptr);
    EXPECT_EQ(KernelTable::named("none"), nullptr);
    EXPECT_EQ(&KernelTable::best(), KernelTable::available()[0]);
}

// Eight combs with the same lines, settings and stores on both sides.
struct CombTank {
    CombFilter combs[tuning::combCount];

    CombTank(const int32_t (&lengths)[tuning::combCount], float feedback, float damping) {
        for (int32_t k = 0; k < tuning::combCount; ++k) {
            combs[k].line.resize(lengths[k]);
            combs[k].setFeedback(feedback);
            combs[k].setDamping(damping);
        }
    }
    // The sum of the eight outputs in comb order, as the kernel adds them.
    float step(float input) {
        float sum = 0.0f;
        for (int32_t k = 0; k < tuning::combCount; ++k) {
            const float out = combs[k].step(input);
            sum = k == 0 ? out : sum + out;
        }
        return sum;
    }
};

// The step flushes what it reads, the kernels what they write: a kernel's line holds what the
// step's holds, flushed, so that it can be read as it is.
void expectSameCombs(const CombTank& kernelSide, const CombTank& stepSide) {
    for (int32_t k = 0; k < tuning::combCount; ++k) {
        const DelayLine& x = kernelSide.combs[k].line;
        const DelayLine& y = stepSide.combs[k].line;
        ASSERT_EQ(bitsOf(kernelSide.combs[k].filterStore), bitsOf(stepSide.combs[k].filterStore))
            << "comb " << k;
        ASSERT_EQ(x.cursor(), y.cursor()) << "comb " << k;
        for (int32_t i = 0; i < x.length(); ++i)
            ASSERT_EQ(bitsOf(x.at(i)), bitsOf(flushed(y.at(i)))) << "comb " << k << " sample " << i;
    }
}

struct CombCase {
    int32_t lengths[tuning::combCount];
    float feedback, damping;
};
// Lines shorter than a tile, about one tile, and as long as the rooms make them; loops that
// ring long, fade fast, are undamped or damped to nothing.
constexpr CombCase combCases[] = {
    {{1, 2, 3, 4, 5, 6, 7, 8}, 0.84f, 0.2f},
    {{7, 8, 9, 15, 16, 17, 23, 25}, 0.5f, 0.5f},
    {{31, 33, 40, 47, 55, 64, 65, 80}, 0.98f, 0.0f},
    {{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617}, 0.84f, 0.2f},
    {{558, 594, 638, 678, 711, 745, 778, 808}, 0.0005f, 0.9f},
    {{100, 120, 140, 160, 180, 200, 220, 240}, 0.7f, 1.0f},
    {{300, 301, 302, 303, 304, 305, 306, 307}, 0.0f, 0.4f},
};

// The gain the combs take their input with: 1 (the input as it is), the engine's, and one
// under which the vanishing samples' products are zeros.
float combGainOf(int32_t piece) {
    constexpr float gains[] = {1.0f, 0.015f, 0.0125f};
    return gains[piece % 3];
}

TEST_P(KernelOracle, CombsGiveTheStepsBits) {
    std::mt19937 rng(testSeed(61));
    SignalSource signal{rng};
    for (const CombCase& c : combCases) {
        SCOPED_TRACE(testing::Message() << "lengths from " << c.lengths[0] << ", feedback "
                                        << c.feedback << ", damping " << c.damping);
        CombTank kernelSide(c.lengths, c.feedback, c.damping);
        CombTank stepSide(c.lengths, c.feedback, c.damping);
        std::vector<float> input, sum;
        for (int32_t piece = 0; piece < 60; ++piece) {
            const int32_t n = pieceSize(rng, tuning::pieceFrames);
            signal.fill(input, n, signalOf(piece));
            sum.assign(static_cast<size_t>(n), 1.0f);
            const float gain = combGainOf(piece);
            CombLanes lanes(kernelSide.combs);
            table().combs(lanes, input.data(), gain, sum.data(), n);
            lanes.giveBack(kernelSide.combs);
            for (int32_t t = 0; t < n; ++t)
                ASSERT_EQ(bitsOf(sum[t]), bitsOf(stepSide.step(input[t] * gain)))
                    << "piece " << piece << " sample " << t;
            ASSERT_NO_FATAL_FAILURE(expectSameCombs(kernelSide, stepSide)) << "piece " << piece;
        }
    }
}

// Both channels' combs in one call, where a table has such a kernel: each channel's case is
// a different one of the above (the engine pairs only long lines, but the kernel takes any),
// and so are the two inputs, a silent piece in one channel meeting sound in the other.
TEST_P(KernelOracle, CombPairsGiveTheStepsBits) {
    if (table().combsPair == nullptr)
        GTEST_SKIP() << "the \"" << table().name << "\" table runs the channels one by one";
    std::mt19937 rng(testSeed(62));
    SignalSource signal{rng};
    constexpr int32_t count = sizeof combCases / sizeof combCases[0];
    for (int32_t i = 0; i < count; ++i) {
        const CombCase* c[2] = {&combCases[i], &combCases[(i + 3) % count]};
        SCOPED_TRACE(testing::Message() << "cases " << i << " and " << (i + 3) % count);
        CombTank kernelSide[2] = {{c[0]->lengths, c[0]->feedback, c[0]->damping},
                                  {c[1]->lengths, c[1]->feedback, c[1]->damping}};
        CombTank stepSide[2] = {{c[0]->lengths, c[0]->feedback, c[0]->damping},
                                {c[1]->lengths, c[1]->feedback, c[1]->damping}};
        std::vector<float> input[2], sum[2];
        for (int32_t piece = 0; piece < 60; ++piece) {
            const int32_t n = pieceSize(rng, tuning::pieceFrames);
            // Every other run of pieces the channels hear the same kind of signal.
            for (int32_t ch = 0; ch < 2; ++ch) {
                signal.fill(input[ch], n, signalOf(piece + (piece / 10 % 2) * ch * 4));
                sum[ch].assign(static_cast<size_t>(n), 1.0f);
            }
            CombLanes lanes[2] = {CombLanes(kernelSide[0].combs), CombLanes(kernelSide[1].combs)};
            const float* const in[2] = {input[0].data(), input[1].data()};
            float* const out[2] = {sum[0].data(), sum[1].data()};
            const float gain = combGainOf(piece);
            table().combsPair(lanes, in, gain, out, n);
            for (int32_t ch = 0; ch < 2; ++ch) {
                lanes[ch].giveBack(kernelSide[ch].combs);
                for (int32_t t = 0; t < n; ++t)
                    ASSERT_EQ(bitsOf(sum[ch][t]), bitsOf(stepSide[ch].step(input[ch][t] * gain)))
                        << "channel " << ch << " piece " << piece << " sample " << t;
                ASSERT_NO_FATAL_FAILURE(expectSameCombs(kernelSide[ch], stepSide[ch]))
                    << "channel " << ch << " piece " << piece;
            }
        }
    }
}

struct AllpassChain {
    AllpassFilter filters[tuning::allpassCount];

    explicit AllpassChain(const int32_t (&lengths)[tuning::allpassCount]) {
        for (int32_t k = 0; k < tuning::allpassCount; ++k) filters[k].line.resize(lengths[k]);
    }
    float step(float x) {
        for (AllpassFilter& f : filters) x = f.step(x);
        return x;
    }
};

// The kernel side's lines as the lanes see them (the lanes run on from one piece to the next
// and give the lines back every third piece, as the engine does when it is looked at) hold
// what the steps wrote.
void expectSameAllpasses(AllpassChain& kernelSide, AllpassLanes& lanes, AllpassChain& stepSide,
                         int32_t piece) {
    if (piece % 3 == 2) lanes.giveBack(kernelSide.filters);
    for (int32_t k = 0; k < tuning::allpassCount; ++k) {
        const SlidingDelayLine& line = kernelSide.filters[k].line;
        const float* a = lanes.reads[k] + lanes.done;
        if (lanes.done == 0) {
            ASSERT_EQ(a, line.readPosition()) << "all-pass " << k;
        }
        const float* b = stepSide.filters[k].line.readPosition();
        for (int32_t i = 0; i < line.length(); ++i)
            ASSERT_EQ(bitsOf(a[i]), bitsOf(b[i]))
                << "piece " << piece << " all-pass " << k << " sample " << i;
    }
}

TEST_P(KernelOracle, AllpassesGiveTheStepsBits) {
    std::mt19937 rng(testSeed(62));
    SignalSource signal{rng};
    const int32_t cases[][tuning::allpassCount] = {
        {1, 2, 3, 5}, {4, 7, 8, 9}, {8, 16, 17, 40}, {556, 441, 341, 225}, {2000, 1500, 900, 33}};
    for (const auto& lengths : cases) {
        SCOPED_TRACE(testing::Message() << "lengths " << lengths[0] << ", " << lengths[1] << ", "
                                        << lengths[2] << ", " << lengths[3]);
        AllpassChain kernelSide(lengths), stepSide(lengths);
        AllpassLanes lanes(kernelSide.filters);
        std::vector<float> acc;
        for (int32_t piece = 0; piece < 80; ++piece) {
            const int32_t n = pieceSize(rng, tuning::pieceFrames);
            signal.fill(acc, n, signalOf(piece));
            const std::vector<float> in = acc;
            lanes.roomFor(kernelSide.filters, n);
            table().allpasses(lanes, acc.data(), n);
            lanes.advanceBy(n);
            for (int32_t t = 0; t < n; ++t)
                ASSERT_EQ(bitsOf(acc[t]), bitsOf(stepSide.step(in[t])))
                    << "piece " << piece << " sample " << t;
            ASSERT_NO_FATAL_FAILURE(expectSameAllpasses(kernelSide, lanes, stepSide, piece));
        }
    }
}

// The all-passes and the mix in one call: the all-passes' steps, then the mix's formula, and
// the answer whether a wet sample was a NaN or an infinity, and the wet part kept where it is
// asked for. The plain mix, fixed and per-sample gains, replacing and adding, lines shorter
// than a vector, and a tank output the all-passes turn into an infinity.
TEST_P(KernelOracle, AllpassesAndMixInOneCallGiveTheStepsBits) {
    std::mt19937 rng(testSeed(67));
    SignalSource signal{rng};
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        int32_t lengths[tuning::allpassCount];
        bool perSample, replacing;
        float gain, wet, dry;
        float odd;     // a sample put into the tank's output, or 0 for none
        bool keepWet;  // the wet part asked for in acc afterwards
    };
    const Case cases[] = {
        {{1, 2, 3, 5}, false, true, 1.0f, 1.0f, 1.0f, 0.0f, false},
        {{556, 441, 341, 225}, false, true, 0.7f, 0.4f, 0.9f, 0.0f, false},
        {{8, 16, 17, 40}, true, false, 1.0f, 0.5f, 1.0f, 0.0f, false},
        {{556, 441, 341, 225}, false, false, 1.0f, 1.0f, 1.0f, 3e38f, false},
        {{4, 7, 8, 9}, true, true, 1.0f, 1.0f, 1.0f, -inf, false},
        {{341, 556, 225, 441}, false, false, 0.6f, 0.8f, 1.0f, 0.0f, false},
        {{556, 441, 341, 225}, false, true, 1.0f, 1.0f, 1.0f, 0.0f, true},
        {{16, 17, 40, 33}, true, true, 1.0f, 0.6f, 0.8f, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "all-pass lines from " << c.lengths[0] << ", per sample " << c.perSample
                     << ", replacing " << c.replacing << ", kept " << c.keepWet);
        AllpassChain kernelSide(c.lengths), stepSide(c.lengths);
        AllpassLanes lanes(kernelSide.filters);
        for (int32_t piece = 0; piece < 40; ++piece) {
            const int32_t n = pieceSize(rng, tuning::pieceFrames);
            std::vector<float> acc, gains, own, out;
            signal.fill(acc, n, signalOf(piece));
            signal.fill(gains, n, Signal::Loud);
            signal.fill(own, n, Signal::Loud);
            signal.fill(out, n, Signal::Loud);
            if (c.odd != 0.0f && piece % 8 == 7) acc[static_cast<size_t>(piece % n)] = c.odd;
            std::vector<float> expectedOut = out, expectedWet(static_cast<size_t>(n));
            bool nonFinite = false;
            for (int32_t t = 0; t < n; ++t) {
                const float tank = stepSide.step(acc[t]);
                const float wet = (tank * (c.perSample ? gains[t] : c.gain)) * c.wet;
                expectedOut[t] = c.replacing ? c.dry * own[t] + wet : out[t] + wet;
                expectedWet[t] = wet;
                nonFinite = nonFinite || !std::isfinite(wet);
            }
            const WetMix mix{acc.data(), c.perSample ? gains.data() : nullptr,
                             c.gain,     c.wet,
                             c.dry,      own.data(),
                             out.data(), c.keepWet};
            lanes.roomFor(kernelSide.filters, n);
            EXPECT_EQ(table().allpassesMix(lanes, mix, c.replacing, n), nonFinite)
                << "piece " << piece;
            lanes.advanceBy(n);
            for (int32_t t = 0; t < n; ++t)
                ASSERT_EQ(bitsOf(out[t]), bitsOf(expectedOut[t]))
                    << "piece " << piece << " sample " << t;
            for (int32_t t = 0; t < n && c.keepWet; ++t)
                ASSERT_EQ(bitsOf(acc[t]), bitsOf(expectedWet[t]))
                    << "kept, piece " << piece << " sample " << t;
            if (nonFinite) {  // the engine starts such a channel again from silence
                for (AllpassFilter* chain : {kernelSide.filters, stepSide.filters})
                    for (int32_t k = 0; k < tuning::allpassCount; ++k) chain[k].reset();
                lanes.take(kernelSide.filters);
                continue;
            }
            ASSERT_NO_FATAL_FAILURE(expectSameAllpasses(kernelSide, lanes, stepSide, piece));
        }
    }
}

// The pre-delay's state, the same on both sides.
void expectSamePreDelay(const PreDelayLine& kernelSide, const PreDelayLine& stepSide) {
    ASSERT_EQ(kernelSide.readIndex, stepSide.readIndex);
    ASSERT_EQ(kernelSide.line.cursor(), stepSide.line.cursor());
    for (int32_t i = 0; i < stepSide.line.length(); ++i)
        ASSERT_EQ(bitsOf(kernelSide.line.at(i)), bitsOf(stepSide.line.at(i))) << i;
}

TEST_P(KernelOracle, PreDelayGivesTheStepsBits) {
    std::mt19937 rng(testSeed(63));
    SignalSource signal{rng};
    struct Case {
        int32_t length;
        float ms;
    };
    // Delays from one sample to the whole line, lines shorter and longer than a piece.
    for (Case c : {Case{1, 0.0f}, Case{7, 0.1f}, Case{300, 2.0f}, Case{4411, 0.0f},
                   Case{4411, 37.0f}, Case{4411, 100.0f}}) {
        SCOPED_TRACE(testing::Message() << "line " << c.length << ", " << c.ms << " ms");
        PreDelayLine kernelSide, stepSide;
        for (PreDelayLine* p : {&kernelSide, &stepSide}) {
            ASSERT_TRUE(p->resize(c.length));
            p->setDelay(44100.0f, c.ms);
        }
        std::vector<float> x, spare;
        // Enough pieces that the reads and writes meet the line's end many times.
        for (int32_t piece = 0; piece < 120; ++piece) {
            const int32_t n = pieceSize(rng, tuning::pieceFrames);
            signal.fill(x, n, signalOf(piece));
            spare.assign(static_cast<size_t>(n), 1.0f);
            const float* out = table().preDelay(kernelSide, x.data(), spare.data(), n);
            for (int32_t t = 0; t < n; ++t)
                ASSERT_EQ(bitsOf(out[t]), bitsOf(stepSide.step(x[t])))
                    << "piece " << piece << " sample " << t;
            ASSERT_NO_FATAL_FAILURE(expectSamePreDelay(kernelSide, stepSide)) << "piece " << piece;
        }
    }
}

// The pre-delay and the combs in one call: what the pre-delay's step, scaled, fed into the
// combs' steps gives, and the pre-delay's outputs as preDelay answers them. Pre-delays
// shorter and longer than a piece meet the short and long comb lines.
TEST_P(KernelOracle, PreDelayAndCombsInOneCallGiveTheStepsBits) {
    std::mt19937 rng(testSeed(64));
    SignalSource signal{rng};
    struct Case {
        int32_t preLength;
        float ms;
        const CombCase& combs;
    };
    for (Case c : {Case{1, 0.0f, combCases[0]}, Case{300, 2.0f, combCases[2]},
                   Case{4411, 37.0f, combCases[3]}, Case{4411, 0.0f, combCases[4]},
                   Case{4411, 100.0f, combCases[3]}}) {
        SCOPED_TRACE(testing::Message() << "pre-delay line " << c.preLength << ", " << c.ms
                                        << " ms, comb lines from " << c.combs.lengths[0]);
        PreDelayLine kernelPre, stepPre;
        for (PreDelayLine* p : {&kernelPre, &stepPre}) {
            ASSERT_TRUE(p->resize(c.preLength));
            p->setDelay(44100.0f, c.ms);
        }
        CombTank kernelSide(c.combs.lengths, c.combs.feedback, c.combs.damping);
        CombTank stepSide(c.combs.lengths, c.combs.feedback, c.combs.damping);
        std::vector<float> x, spare, sum;
        for (int32_t piece = 0; piece < 60; ++piece) {
            const int32_t n = pieceSize(rng, tuning::pieceFrames);
            signal.fill(x, n, signalOf(piece));
            spare.assign(static_cast<size_t>(n), 1.0f);
            sum.assign(static_cast<size_t>(n), 1.0f);
            const float gain = combGainOf(piece);
            CombLanes lanes(kernelSide.combs);
            const float* delayed = table().preDelayCombs(kernelPre, x.data(), gain, spare.data(),
                                                         lanes, sum.data(), n);
            lanes.giveBack(kernelSide.combs);
            for (int32_t t = 0; t < n; ++t) {
                const float out = stepPre.step(x[t]);
                ASSERT_EQ(bitsOf(delayed[t]), bitsOf(out)) << "piece " << piece << " sample " << t;
                ASSERT_EQ(bitsOf(sum[t]), bitsOf(stepSide.step(out * gain)))
                    << "piece " << piece << " sample " << t;
            }
            ASSERT_NO_FATAL_FAILURE(expectSamePreDelay(kernelPre, stepPre)) << "piece " << piece;
            ASSERT_NO_FATAL_FAILURE(expectSameCombs(kernelSide, stepSide)) << "piece " << piece;
        }
    }
}

// A channel's input stages through the filters' steps: the cross-feed, then the high-pass,
// then the low-pass, each where `stages` names it.
float inputStep(int32_t stages, InputFilters& f, float mix, float own, float other) {
    float v = own;
    if (stages & stageCross) v = v + mix * other;
    if (stages & stageHighPass) v = f.highPass.step(v);
    if (stages & stageLowPass) v = f.lowPass.step(v);
    return v;
}

InputFilters filtersAt(float highHz, float lowHz, float rate) {
    InputFilters f;
    f.highPass.setup(highHz, rate, true);
    f.lowPass.setup(lowHz, rate, true);
    return f;
}

void expectSameFilter(const BiquadFilter& a, const BiquadFilter& b) {
    EXPECT_EQ(bitsOf(a.x1), bitsOf(b.x1));
    EXPECT_EQ(bitsOf(a.x2), bitsOf(b.x2));
    EXPECT_EQ(bitsOf(a.y1), bitsOf(b.y1));
    EXPECT_EQ(bitsOf(a.y2), bitsOf(b.y2));
}

// Every combination of stages, one channel and both side by side, with filters that fall
// quiet (a few tens of hertz at a high rate) and ordinary ones.
TEST_P(KernelOracle, InputStagesGiveTheFiltersSteps) {
    std::mt19937 rng(testSeed(64));
    SignalSource signal{rng};
    struct Setting {
        float highHz, lowHz, rate, mix;
    };
    for (Setting s :
         {Setting{100.0f, 10000.0f, 44100.0f, 0.3f}, Setting{20.5f, 300.0f, 192000.0f, 1.0f}}) {
        for (int32_t stages = 0; stages < 8; ++stages) {
            SCOPED_TRACE(testing::Message() << "stages " << stages << " at " << s.rate);
            InputFilters kernelSide[2] = {filtersAt(s.highHz, s.lowHz, s.rate),
                                          filtersAt(s.highHz * 1.5f, s.lowHz, s.rate)};
            InputFilters stepSide[2] = {kernelSide[0], kernelSide[1]};
            InputFilters aloneKernel = kernelSide[1], aloneStep = kernelSide[1];
            std::vector<float> own[2], x[2], alone;
            for (int32_t piece = 0; piece < 30; ++piece) {
                const int32_t n = pieceSize(rng, tuning::pieceFrames);
                for (int c = 0; c < 2; ++c) {
                    signal.fill(own[c], n, signalOf(piece));
                    x[c].assign(static_cast<size_t>(n), 1.0f);
                }
                alone.assign(static_cast<size_t>(n), 1.0f);
                const float* ins[2] = {own[0].data(), own[1].data()};
                float* outs[2] = {x[0].data(), x[1].data()};
                // The pair kernel runs only with some stage on; the engine copies otherwise.
                if (stages != 0) table().inputPair(stages, kernelSide, s.mix, ins, outs, n);
                table().input(stages, aloneKernel, s.mix, own[1].data(), own[0].data(),
                              alone.data(), n);
                for (int32_t t = 0; t < n; ++t) {
                    for (int c = 0; stages != 0 && c < 2; ++c)
                        ASSERT_EQ(bitsOf(x[c][t]), bitsOf(inputStep(stages, stepSide[c], s.mix,
                                                                    own[c][t], own[1 - c][t])))
                            << "pair, channel " << c << ", piece " << piece << " sample " << t;
                    ASSERT_EQ(bitsOf(alone[t]),
                              bitsOf(inputStep(stages, aloneStep, s.mix, own[1][t], own[0][t])))
                        << "one channel, piece " << piece << " sample " << t;
                }
                for (int c = 0; stages != 0 && c < 2; ++c) {
                    expectSameFilter(kernelSide[c].highPass, stepSide[c].highPass);
                    expectSameFilter(kernelSide[c].lowPass, stepSide[c].lowPass);
                }
                expectSameFilter(aloneKernel.highPass, aloneStep.highPass);
                expectSameFilter(aloneKernel.lowPass, aloneStep.lowPass);
                ASSERT_FALSE(HasFailure()) << "piece " << piece;
            }
        }
    }
}

ChannelGate gateWith(float openThreshold, float closeThreshold, float fadeOutMs,
                     float sensitivityMs) {
    ChannelGate g{};
    g.gateOn = 1.0f;
    g.openThreshold = openThreshold;
    g.closeThreshold = closeThreshold;
    g.fadeOutMs = fadeOutMs;
    g.sensitivityMs = sensitivityMs;
    g.prepare(44100.0f);
    g.update(static_cast<int32_t>(sensitivityMs * 44.1f));
    return g;
}

// The level a gate hears: |own| + |other| in float32, or |own| alone.
double levelOf(const float* own, const float* other, int32_t t) {
    float sum = std::fabs(own[t]);
    if (other != nullptr) sum = sum + std::fabs(other[t]);
    return sum;
}

// The gains a gate kernel reported against those of the steps: when it says no gain moved,
// every step must have left the gain as it was.
void expectSameGains(bool moved, const std::vector<float>& gains, float before,
                     const std::vector<float>& stepped) {
    for (size_t t = 0; t < stepped.size(); ++t)
        ASSERT_EQ(bitsOf(moved ? gains[t] : before), bitsOf(stepped[t])) << "sample " << t;
}

void expectSameGate(const ChannelGate& a, const ChannelGate& b) {
    ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0)
        << "envelopes " << a.fastEnv << " / " << b.fastEnv << ", " << a.slowEnv << " / "
        << b.slowEnv << "; gain " << a.gain << " / " << b.gain;
}

// Bursts and pauses at levels around the thresholds, so that gates open, ramp, close and sit
// in their envelopes' long fades; one gate alone (hearing one input or two) and the pair,
// equal or apart in settings and state.
TEST_P(KernelOracle, GatesGiveTheGateSteps) {
    std::mt19937 rng(testSeed(65));
    SignalSource signal{rng};
    std::uniform_real_distribution<float> level(0.0f, 0.6f);
    struct Case {
        ChannelGate a, b;
        const char* name;
        bool silent;  // every piece silent
    };
    ChannelGate started = gateWith(0.1f, 0.05f, 10.0f, 10.0f);
    started.fastEnv = 0.3;
    started.slowEnv = 0.02;
    // Envelopes a few hundred samples above the smallest normal double: in silence they
    // fall through it to +0.0.
    ChannelGate fading = gateWith(0.1f, 0.05f, 10.0f, 1.0f);
    fading.fastEnv = fading.slowEnv = 1e-305;
    const Case cases[] = {
        {gateWith(0.1f, 0.05f, 10.0f, 10.0f), gateWith(0.1f, 0.05f, 10.0f, 10.0f), "equal", false},
        {gateWith(0.1f, 0.05f, 0.0f, 1.0f), gateWith(0.3f, 0.01f, 200.0f, 100.0f), "apart", false},
        {gateWith(0.05f, 0.2f, 5.0f, 5.0f), started, "in different states", false},
        {gateWith(0.0f, 0.0f, 1.0f, 20.0f), gateWith(2.0f, 0.0f, 1.0f, 20.0f), "at the edges",
         false},
        {fading, fading, "fading together", true},
        {fading, started, "fading apart", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChannelGate pairKernel[2] = {c.a, c.b}, pairStep[2] = {c.a, c.b};
        ChannelGate oneKernel = c.b, oneStep = c.b, deafKernel = c.a, deafStep = c.a;
        std::vector<float> in[2], gains[3], stepped[3];
        for (int32_t piece = 0; piece < 60; ++piece) {
            SCOPED_TRACE(piece);
            const int32_t n = pieceSize(rng, tuning::pieceFrames);
            const float peak = c.silent || piece % 5 == 4 ? 0.0f : level(rng);
            for (int ch = 0; ch < 2; ++ch) {
                signal.fill(in[ch], n, signalOf(piece));
                for (float& v : in[ch]) v *= peak;
            }
            for (auto& g : gains) g.assign(static_cast<size_t>(n), -1.0f);
            const float* left = in[0].data();
            const float* right = in[1].data();
            const float before[3] = {pairKernel[0].gain, pairKernel[1].gain, oneKernel.gain};
            const float deafBefore = deafKernel.gain;
            float* pairGains[2] = {gains[0].data(), gains[1].data()};
            const bool pairMoved = table().gatePair(pairKernel, left, right, pairGains, n);
            const bool oneMoved = table().gate(oneKernel, right, left, gains[2].data(), n);
            std::vector<float> deafGains(static_cast<size_t>(n), -1.0f), deafStepped;
            const bool deafMoved = table().gate(deafKernel, left, nullptr, deafGains.data(), n);
            for (auto& s : stepped) s.clear();
            for (int32_t t = 0; t < n; ++t) {
                const double both = levelOf(left, right, t);
                for (int g = 0; g < 2; ++g) {
                    pairStep[g].step(both);
                    stepped[g].push_back(pairStep[g].gain);
                }
                oneStep.step(levelOf(right, left, t));
                stepped[2].push_back(oneStep.gain);
                deafStep.step(levelOf(left, nullptr, t));
                deafStepped.push_back(deafStep.gain);
            }
            for (int g = 0; g < 2; ++g)
                ASSERT_NO_FATAL_FAILURE(expectSameGains(pairMoved, gains[g], before[g], stepped[g]))
                    << "pair, gate " << g;
            ASSERT_NO_FATAL_FAILURE(expectSameGains(oneMoved, gains[2], before[2], stepped[2]))
                << "one gate";
            ASSERT_NO_FATAL_FAILURE(expectSameGains(deafMoved, deafGains, deafBefore, deafStepped))
                << "one gate hearing its own input";
            ASSERT_NO_FATAL_FAILURE(expectSameGate(pairKernel[0], pairStep[0]));
            ASSERT_NO_FATAL_FAILURE(expectSameGate(pairKernel[1], pairStep[1]));
            ASSERT_NO_FATAL_FAILURE(expectSameGate(oneKernel, oneStep));
            ASSERT_NO_FATAL_FAILURE(expectSameGate(deafKernel, deafStep));
        }
    }
}

// Whether a gate's gain rose and later fell within one piece: it opened and closed in it.
bool opensAndCloses(const std::vector<float>& gains) {
    size_t t = 1;
    while (t < gains.size() && !(gains[t] > gains[t - 1])) ++t;
    for (; t < gains.size(); ++t)
        if (gains[t] < gains[t - 1]) return true;
    return false;
}

// Both channels' input stages and both gates in one call, and one channel's beside its gate,
// against the filters' and the gates' steps: every combination of stages beside gates equal
// and apart, over the signal kinds and over whole pieces of a burst between silences, in
// which the gates open and close. The lone gate hears its own input alone on some pieces (as
// in mono), both inputs on the others and wherever the stages cross-feed.
TEST_P(KernelOracle, InputStagesBesideGatesGiveTheirSteps) {
    std::mt19937 rng(testSeed(67));
    SignalSource signal{rng};
    struct Case {
        ChannelGate a, b;
        const char* name;
    };
    const Case cases[] = {
        {gateWith(0.1f, 0.05f, 1.0f, 1.0f), gateWith(0.1f, 0.05f, 1.0f, 1.0f), "equal gates"},
        {gateWith(0.1f, 0.05f, 0.0f, 1.0f), gateWith(0.3f, 0.01f, 2.0f, 2.0f), "gates apart"},
    };
    struct Setting {
        float highHz, lowHz, rate, mix;
    };
    for (const Case& c : cases) {
        for (Setting s :
             {Setting{100.0f, 10000.0f, 44100.0f, 0.3f}, Setting{20.5f, 300.0f, 192000.0f, 1.0f}}) {
            for (int32_t stages = 1; stages < 8; ++stages) {
                SCOPED_TRACE(testing::Message()
                             << c.name << ", stages " << stages << " at " << s.rate);
                InputFilters filterKernel[2] = {filtersAt(s.highHz, s.lowHz, s.rate),
                                                filtersAt(s.highHz * 1.5f, s.lowHz, s.rate)};
                InputFilters filterStep[2] = {filterKernel[0], filterKernel[1]};
                ChannelGate gateKernel[2] = {c.a, c.b}, gateStep[2] = {c.a, c.b};
                InputFilters loneFilterKernel = filterKernel[1], loneFilterStep = filterKernel[1];
                ChannelGate loneKernel = c.b, loneStep = c.b;
                std::vector<float> own[2], x[2], gains[2], stepped[2], loneX, loneGains,
                    loneStepped;
                bool openedAndClosed[3] = {false, false, false};
                for (int32_t piece = 0; piece < 40; ++piece) {
                    const bool burst = piece % 4 == 3;
                    const int32_t n =
                        burst ? tuning::pieceFrames : pieceSize(rng, tuning::pieceFrames);
                    for (int ch = 0; ch < 2; ++ch) {
                        signal.fill(own[ch], n, burst ? Signal::Loud : signalOf(piece));
                        for (int32_t t = 0; burst && t < n; ++t)
                            if (t < n / 4 || t >= n / 2) own[ch][t] = 0.0f;
                        x[ch].assign(static_cast<size_t>(n), 1.0f);
                        gains[ch].assign(static_cast<size_t>(n), -1.0f);
                        stepped[ch].clear();
                    }
                    const float* ins[2] = {own[0].data(), own[1].data()};
                    float* outs[2] = {x[0].data(), x[1].data()};
                    float* gainsOut[2] = {gains[0].data(), gains[1].data()};
                    const float before[2] = {gateKernel[0].gain, gateKernel[1].gain};
                    const bool moved = table().inputGatesPair(stages, filterKernel, s.mix, ins,
                                                              outs, gateKernel, gainsOut, n);
                    const float* other =
                        (stages & stageCross) != 0 || piece % 2 == 1 ? ins[0] : nullptr;
                    loneX.assign(static_cast<size_t>(n), 1.0f);
                    loneGains.assign(static_cast<size_t>(n), -1.0f);
                    loneStepped.clear();
                    const float loneBefore = loneKernel.gain;
                    const bool loneMoved =
                        table().inputGate(stages, loneFilterKernel, s.mix, ins[1], other,
                                          loneX.data(), loneKernel, loneGains.data(), n);
                    for (int32_t t = 0; t < n; ++t) {
                        const double level = levelOf(ins[0], ins[1], t);
                        for (int ch = 0; ch < 2; ++ch) {
                            ASSERT_EQ(bitsOf(x[ch][t]),
                                      bitsOf(inputStep(stages, filterStep[ch], s.mix, own[ch][t],
                                                       own[1 - ch][t])))
                                << "channel " << ch << ", piece " << piece << " sample " << t;
                            gateStep[ch].step(level);
                            stepped[ch].push_back(gateStep[ch].gain);
                        }
                        ASSERT_EQ(bitsOf(loneX[t]), bitsOf(inputStep(stages, loneFilterStep, s.mix,
                                                                     own[1][t], own[0][t])))
                            << "one channel, piece " << piece << " sample " << t;
                        loneStep.step(levelOf(ins[1], other, t));
                        loneStepped.push_back(loneStep.gain);
                    }
                    for (int ch = 0; ch < 2; ++ch) {
                        ASSERT_NO_FATAL_FAILURE(
                            expectSameGains(moved, gains[ch], before[ch], stepped[ch]))
                            << "gate " << ch << ", piece " << piece;
                        ASSERT_NO_FATAL_FAILURE(expectSameGate(gateKernel[ch], gateStep[ch]))
                            << "gate " << ch << ", piece " << piece;
                        expectSameFilter(filterKernel[ch].highPass, filterStep[ch].highPass);
                        expectSameFilter(filterKernel[ch].lowPass, filterStep[ch].lowPass);
                        if (burst) openedAndClosed[ch] |= opensAndCloses(stepped[ch]);
                    }
                    ASSERT_NO_FATAL_FAILURE(
                        expectSameGains(loneMoved, loneGains, loneBefore, loneStepped))
                        << "one gate, piece " << piece;
                    ASSERT_NO_FATAL_FAILURE(expectSameGate(loneKernel, loneStep))
                        << "one gate, piece " << piece;
                    expectSameFilter(loneFilterKernel.highPass, loneFilterStep.highPass);
                    expectSameFilter(loneFilterKernel.lowPass, loneFilterStep.lowPass);
                    if (burst) openedAndClosed[2] |= opensAndCloses(loneStepped);
                    ASSERT_FALSE(HasFailure()) << "piece " << piece;
                }
                EXPECT_TRUE(openedAndClosed[0] && openedAndClosed[1] && openedAndClosed[2])
                    << "the bursts must open and close both gates inside a piece";
            }
        }
    }
}

// The plain stages have no block of their own: the engine's formulas, written out here.
TEST_P(KernelOracle, MixCopyAndScaleGiveTheirFormulas) {
    std::mt19937 rng(testSeed(66));
    SignalSource signal{rng};
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        bool perSample, replacing, keepWet;
        float gain, wet, dry;
        float odd;  // a sample put into the tank's output, or 0 for none
    };
    const Case cases[] = {
        {false, true, false, 1.0f, 1.0f, 1.0f, 0.0f}, {false, false, false, 1.0f, 1.0f, 1.0f, 0.0f},
        {false, true, true, 1.0f, 1.0f, 1.0f, 0.0f},  {false, true, false, 0.7f, 0.4f, 0.9f, 0.0f},
        {true, true, false, 1.0f, 0.5f, 1.0f, 0.0f},  {true, false, true, 1.0f, 1.0f, 1.0f, 0.0f},
        {false, false, false, 0.3f, 1.0f, 1.0f, inf}, {true, true, false, 1.0f, 1.0f, 1.0f, nan},
        {false, true, false, 1.0f, 1.0f, 1.0f, -inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "per sample " << c.perSample << ", replacing " << c.replacing << ", keep "
                     << c.keepWet << ", gain " << c.gain << ", wet " << c.wet << ", dry " << c.dry);
        for (int32_t round = 0; round < 20; ++round) {
            const int32_t n = pieceSize(rng, tuning::pieceFrames);
            std::vector<float> acc, gains, own, out;
            signal.fill(acc, n, Signal::Mixed);
            signal.fill(gains, n, Signal::Loud);
            signal.fill(own, n, Signal::Loud);
            signal.fill(out, n, Signal::Loud);
            if (c.odd != 0.0f) acc[static_cast<size_t>(round % n)] = c.odd;
            std::vector<float> expectedAcc = acc, expectedOut = out;
            bool nonFinite = false;
            for (int32_t t = 0; t < n; ++t) {
                const float wet = (acc[t] * (c.perSample ? gains[t] : c.gain)) * c.wet;
                if (c.keepWet) expectedAcc[t] = wet;
                expectedOut[t] = c.replacing ? c.dry * own[t] + wet : out[t] + wet;
                nonFinite = nonFinite || !std::isfinite(wet);
            }
            const WetMix mix{acc.data(), c.perSample ? gains.data() : nullptr,
                             c.gain,     c.wet,
                             c.dry,      own.data(),
                             out.data(), c.keepWet};
            EXPECT_EQ(table().mixWet(mix, c.replacing, n), nonFinite);
            for (int32_t t = 0; t < n; ++t) {
                ASSERT_EQ(bitsOf(out[t]), bitsOf(expectedOut[t])) << "out " << t;
                if (c.keepWet) {
                    ASSERT_EQ(bitsOf(acc[t]), bitsOf(expectedAcc[t])) << "acc " << t;
                }
            }

            std::vector<float> copy(static_cast<size_t>(n), 1.0f), scaled(copy);
            EXPECT_EQ(table().copyChecked(copy.data(), acc.data(), n), c.odd != 0.0f);
            table().scale(scaled.data(), own.data(), c.gain, n);
            for (int32_t t = 0; t < n; ++t) {
                ASSERT_EQ(bitsOf(copy[t]), bitsOf(acc[t])) << "copy " << t;
                ASSERT_EQ(bitsOf(scaled[t]), bitsOf(own[t] * c.gain)) << "scale " << t;
            }
            // The pair's answer names the channel that holds the odd sample, either way round.
            const int odd = c.odd != 0.0f ? 1 : 0;
            for (const bool swapped : {false, true}) {
                std::vector<float> first(static_cast<size_t>(n), 1.0f), second(first);
                float* const to[2] = {first.data(), second.data()};
                const float* const from[2] = {swapped ? own.data() : acc.data(),
                                              swapped ? acc.data() : own.data()};
                EXPECT_EQ(table().copyCheckedPair(to, from, n), swapped ? odd << 1 : odd);
                for (int32_t t = 0; t < n; ++t) {
                    ASSERT_EQ(bitsOf(first[t]), bitsOf(from[0][t])) << "pair first " << t;
                    ASSERT_EQ(bitsOf(second[t]), bitsOf(from[1][t])) << "pair second " << t;
                }
            }
        }
    }
}

}  // namespace
