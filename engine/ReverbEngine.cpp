#include "engine/ReverbEngine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace {

// A field as the engine uses it: inside its range unchanged, outside held to the range,
// NaN replaced by the limit's safe value.
float limited(float v, const tuning::FieldLimit& limit) {
    if (std::isnan(v)) return limit.ifNaN;
    return std::clamp(v, limit.lowest, limit.highest);
}

float limitedRate(float rate) {
    if (!(rate > 0.0f)) return tuning::defaultSampleRate;
    return std::min(rate, tuning::highestSampleRate);
}

// Table length times scale, truncated toward zero, never below one sample. The limits on
// rate and room keep the product far inside int32.
int32_t scaledLength(int32_t tableLength, float scale) {
    const float samples = static_cast<float>(tableLength) * scale;
    return std::max<int32_t>(static_cast<int32_t>(samples), 1);
}

// A NaN or infinity from the host would ring in the filters, lines and gate envelopes for
// ever; such samples are taken as silence.
void silenceNonFinite(float* samples, int32_t frames) {
    for (int32_t j = 0; j < frames; ++j)
        if (!std::isfinite(samples[j])) samples[j] = 0.0f;
}

// Whether every sample is +0.0: a line or store holding -0.0 could pass its sign on.
bool allPositiveZero(const float* samples, int32_t frames) {
    uint32_t bits = 0;
    for (int32_t j = 0; j < frames; ++j) bits |= std::bit_cast<uint32_t>(samples[j]);
    return bits == 0;
}

// Whether every sample is zero of either sign: a comb adds its input to +0.0 before anything
// else sees it, so an input of -0.0 is silence as well.
bool allZero(const float* samples, int32_t frames) {
    uint32_t bits = 0;
    for (int32_t j = 0; j < frames; ++j) bits |= std::bit_cast<uint32_t>(samples[j]) << 1;
    return bits == 0;
}

// One look at a channel's comb stores: whether every one is +0.0 (a condition of exact
// silence) and whether one is a NaN or an infinity (the channel then starts again from
// silence). One pass, since both are asked after every comb kernel.
// Words rather than bools: two bools came back packed through the stack.
struct StoresLook {
    uint32_t positiveZero;
    uint32_t nonFinite;
};

StoresLook lookAtStores(const float* stores) {
    // A magnitude's bits at an infinity's or above reach the sign bit when the smallest
    // exponent step is added.
    static_assert(tuning::combCount == 8);
#if defined(__x86_64__)
    // Four stores to a vector: every x86-64 processor has SSE2, whose byte and sign masks
    // answer both questions without folding the lanes.
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stores));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stores + 4));
    const __m128i magnitudes = _mm_set1_epi32(0x7fffffff);
    const __m128i exponentStep = _mm_set1_epi32(0x00800000);
    const __m128i over = _mm_or_si128(_mm_add_epi32(_mm_and_si128(low, magnitudes), exponentStep),
                                      _mm_add_epi32(_mm_and_si128(high, magnitudes), exponentStep));
    const __m128i zero = _mm_cmpeq_epi32(_mm_or_si128(low, high), _mm_setzero_si128());
    return {_mm_movemask_epi8(zero) == 0xffff, _mm_movemask_ps(_mm_castsi128_ps(over)) != 0};
#else
    // Two stores to a 64-bit word; the low half's sum never carries into the high half.
    constexpr uint64_t magnitudes = 0x7fffffff7fffffffu;
    constexpr uint64_t exponentStep = 0x0080000000800000u;
    constexpr uint64_t signs = 0x8000000080000000u;
    uint64_t bits = 0;
    uint64_t over = 0;
    for (int32_t k = 0; k < tuning::combCount; k += 2) {
        uint64_t word;
        std::memcpy(&word, stores + k, sizeof word);
        bits |= word;
        over |= (word & magnitudes) + exponentStep;
    }
    return {bits == 0, (over & signs) != 0};
#endif
}

// Whether a channel's filters or gate hold a NaN or an infinity.
bool stateNonFinite(const InputFilters& filters, const ChannelGate& gate) {
    double sum = 0.0;  // NaN and infinity survive the products, finite values give 0
    const BiquadFilter& hp = filters.highPass;
    const BiquadFilter& lp = filters.lowPass;
    sum += (hp.y1 + hp.y2 + lp.y1 + lp.y2) * 0.0;
    sum += (gate.fastEnv + gate.slowEnv + gate.gain) * 0.0;
    return sum != 0.0;
}

constexpr int32_t inputSlots = tuning::channelMax;
// Piece buffers, one per channel of each: the inputs' snapshot, the filtered input, the gate
// gains, the tank's input where the pre-delay's line cannot give it in one run, and the wet
// part.
constexpr int32_t scratchSlots = 10;
constexpr int32_t scratchFrames = scratchSlots * tuning::pieceFrames;

// Paired combs run their sixteen lines in one set of runs, which ends wherever any of them
// wraps; with lines shorter than this the runs get so short that two banks of eight run one
// after the other cost less (measured: equal at Room Size 0.2 and 44.1 kHz, shortest line 223).
constexpr int32_t pairedCombsShortest = 256;

float* slot(float* base, int32_t k) { return base + k * tuning::pieceFrames; }

}  // namespace

ReverbEngine::Work::Work(float* base)
    : snapshot{slot(base, 0), slot(base, 1)},
      x{slot(base, 2), slot(base, 3)},
      gains{slot(base, 4), slot(base, 5)},
      combIn{slot(base, 6), slot(base, 7)},
      wet{slot(base, 8), slot(base, 9)} {}

ReverbEngine::ReverbEngine() = default;

const CombFilter& ReverbEngine::comb(int32_t channel, int32_t k) const {
    giveBackTanks();
    return combs[channel * tuning::combCount + k];
}

const AllpassFilter& ReverbEngine::allpass(int32_t channel, int32_t k) const {
    giveBackTanks();
    return allpasses[channel * tuning::allpassCount + k];
}

void ReverbEngine::start(float rate, int32_t channels) {
    channelCount = std::clamp<int32_t>(channels, 0, tuning::channelMax);
    prepare(rate);
    recalculate();
    clearMemory();
}

bool ReverbEngine::useKernels(const char* variant) {
    const KernelTable* table = KernelTable::named(variant);
    if (table == nullptr) return false;
    kernels = table;
    planSettings();  // whether the combs pair depends on the table
    return true;
}

void ReverbEngine::prepare(float rate) {
    giveBackTanks();
    sampleRate = limitedRate(rate);
    const float rateScale = sampleRate * tuning::referenceRateInverse;
    const int32_t preDelayLength =
        static_cast<int32_t>(tuning::longestPreDelayMs * sampleRate * tuning::perMilli) + 1;
    for (int32_t c = 0; c < tuning::channelMax; ++c) {
        for (int32_t k = 0; k < tuning::allpassCount; ++k) {
            const int32_t length = tuning::allpassLengths[k] + c * tuning::stereoSpread;
            allpasses[c * tuning::allpassCount + k].line.resize(scaledLength(length, rateScale));
        }
        // The combs get room for the largest Room Size now, so that recalculating for a
        // bigger room while running never allocates (their lengths are set by recalculate).
        for (int32_t k = 0; k < tuning::combCount; ++k) {
            const int32_t length = tuning::combLengths[k] + c * tuning::stereoSpread;
            combs[c * tuning::combCount + k].line.reserve(
                scaledLength(length, rateScale * tuning::roomSizeLimit.highest));
        }
        preDelays[c].resize(preDelayLength);
        gates[c].prepare(sampleRate);
        filters[c].lowPass.setup(limited(lowPassHz, tuning::lowPassLimit), sampleRate, true);
        filters[c].highPass.setup(limited(highPassHz, tuning::highPassLimit), sampleRate, true);
    }
    if (!scratch) {
        scratch.reset(new (std::nothrow) float[scratchFrames]);
        if (scratch) work = Work(scratch.get());
    }
    clearMemory();
    refreshReady();
    takeTanks();
    planSettings();
}

void ReverbEngine::recalculate() {
    giveBackTanks();
    const float sensitivity = limited(gates[0].sensitivityMs, tuning::sensitivityLimit);
    const int32_t slowSamples = static_cast<int32_t>(sensitivity * sampleRate * tuning::perMilli);
    const float roomScale =
        sampleRate * tuning::referenceRateInverse * limited(roomSize, tuning::roomSizeLimit);
    const float feedback = limited(decay, tuning::decayLimit);
    const float damp = limited(damping, tuning::dampingLimit);
    const float delayMs = limited(preDelayMs, tuning::preDelayLimit);
    const float highPass = limited(highPassHz, tuning::highPassLimit);
    const float lowPass = limited(lowPassHz, tuning::lowPassLimit);

    const int32_t n = channelCount == 0 ? 1 : channelCount;
    for (int32_t c = 0; c < n; ++c) {
        if (channelCount != 0) {
            for (int32_t k = 0; k < tuning::combCount; ++k) {
                CombFilter& filter = combs[c * tuning::combCount + k];
                const int32_t length = tuning::combLengths[k] + c * tuning::stereoSpread;
                filter.line.resize(scaledLength(length, roomScale));
                filter.setFeedback(feedback);
                filter.setDamping(damp);
            }
            preDelays[c].setDelay(sampleRate, delayMs);
        }
        gates[c].update(slowSamples);
        filters[c].highPass.setup(highPass, sampleRate, false);
        filters[c].lowPass.setup(lowPass, sampleRate, false);
    }
    refreshReady();
    takeTanks();
    planSettings();
}

void ReverbEngine::clearMemory() {
    giveBackTanks();  // a reset keeps a line's cursor, which must be the current one
    for (CombFilter& filter : combs) filter.reset();
    for (bool& silent : combsSilent) silent = true;
    for (AllpassFilter& filter : allpasses) filter.reset();
    for (PreDelayLine& line : preDelays) line.reset();
    for (InputFilters& f : filters) {
        f.highPass.reset();
        f.lowPass.reset();
    }
    takeTanks();
}

void ReverbEngine::loadProgram(const ProgramRecord& source) {
    copyParameters(source);
    recalculate();
}

void ReverbEngine::takeTanks() {
    for (int32_t c = 0; c < tuning::channelMax; ++c) {
        tanks[c].take(&combs[c * tuning::combCount]);
        storesNonFinite[c] = lookAtStores(tanks[c].store).nonFinite;
        combsBehind[c] = false;
        allpassLanes[c].take(&allpasses[c * tuning::allpassCount]);
    }
}

void ReverbEngine::giveBackTanks() const {
    for (int32_t c = 0; c < tuning::channelMax; ++c) {
        if (combsBehind[c]) tanks[c].giveBack(&combs[c * tuning::combCount]);
        combsBehind[c] = false;
        allpassLanes[c].giveBack(&allpasses[c * tuning::allpassCount]);
    }
}

void ReverbEngine::refreshReady() {
    bool all = scratch != nullptr;
    for (int32_t c = 0; c < channelCount; ++c) {
        for (int32_t k = 0; k < tuning::combCount; ++k)
            all = all && combs[c * tuning::combCount + k].line.hasBuffer();
        for (int32_t k = 0; k < tuning::allpassCount; ++k)
            all = all && allpasses[c * tuning::allpassCount + k].line.hasBuffer();
        all = all && preDelays[c].line.hasBuffer();
    }
    ready = all;
}

void ReverbEngine::planSettings() {
    plan.stereo = channelCount == 2;
    plan.mix = limited(stereoMix, tuning::stereoMixLimit);
    const bool crossFeed = plan.stereo && plan.mix != 0.0f;
    plan.inputGain = crossFeed ? tuning::inputGain / (1.0f + plan.mix) : tuning::inputGain;
    const float wd = limited(wetDry, tuning::wetDryLimit);
    for (int32_t i = 0; i < channelCount; ++i) {
        ChannelSettings& s = plan.channel[i];
        s.inputStages = (crossFeed ? stageCross : 0) |
                        (highPass(i).lastFrequency > tuning::highPassOffHz ? stageHighPass : 0) |
                        (lowPass(i).lastFrequency < tuning::lowPassOffHz ? stageLowPass : 0);
        s.gateOn = gates[i].isOn();
        s.checkState = s.gateOn || (s.inputStages & (stageHighPass | stageLowPass)) != 0 ||
                       stateNonFinite(filters[i], gates[i]);
        s.dry = wd > tuning::balanceMidpoint ? 1.0f : 2.0f * wd;
        s.wet = wd > tuning::balanceMidpoint ? 2.0f * (1.0f - wd) : 1.0f;
    }
    for (int32_t i = 0; i < channelCount; ++i) soleMixes[i] = wetMixOf(i, plan, false, false);
    plan.inputWork = false;
    for (int32_t i = 0; i < channelCount; ++i)
        plan.inputWork =
            plan.inputWork || plan.channel[i].gateOn || plan.channel[i].inputStages != 0;
    const int32_t stages0 = plan.channel[0].inputStages;
    plan.pairedInput = plan.stereo && stages0 != 0 && stages0 == plan.channel[1].inputStages;
    plan.pairedGates = plan.stereo && plan.channel[0].gateOn && plan.channel[1].gateOn;
    plan.pairedCombs =
        plan.stereo && kernels->combsPair != nullptr &&
        std::min(tanks[0].lines.shortest, tanks[1].lines.shortest) >= pairedCombsShortest;
    // No longer than the longest pre-delay either: at low rates the look for an overflow
    // after each piece then comes within that span.
    plan.pieceLimit = tuning::pieceFrames;
    for (int32_t i = 0; i < channelCount; ++i)
        plan.pieceLimit = std::min(plan.pieceLimit, preDelays[i].longest);
}

// Both channels over one piece, stage by stage: each stage runs over the whole piece before
// the next, so the tank's loops carry no per-sample bookkeeping of the others. The channel
// count is the template's (channelCount's), so that its loops unroll.
template <int32_t channels>
[[gnu::always_inline]] inline void
ReverbEngine::processPiece(const BlockPlan& plan, const float* const* inputs, float* const* outputs,
                           int32_t start, int32_t frames, bool replacing, int32_t outputCount) {
    takeInputs<channels>(inputs, start, frames);
    const float* const* own = work.snapshot;
    // The gates hear the raw inputs only, so they run as a stage of their own. Per-sample
    // gains exist for a gate only where its gain moved.
    bool gainsVary[inputSlots] = {false, false};
    const float* x[inputSlots] = {own[0], own[1]};
    if (plan.inputWork) {
        if (plan.pairedInput && plan.pairedGates) {  // one loop, the two chains overlapping
            gainsVary[0] = gainsVary[1] =
                kernels->inputGatesPair(plan.channel[0].inputStages, filters, plan.mix, own, work.x,
                                        gates, work.gains, frames);
        } else {
            if (plan.pairedInput)
                kernels->inputPair(plan.channel[0].inputStages, filters, plan.mix, own, work.x,
                                   frames);
            if (plan.pairedGates) {
                gainsVary[0] = gainsVary[1] =
                    kernels->gatePair(gates, own[0], own[1], work.gains, frames);
            } else {
#pragma GCC unroll 2
                for (int32_t i = 0; i < channels; ++i) {
                    const ChannelSettings& s = plan.channel[i];
                    const float* other = channels == 2 ? own[1 - i] : nullptr;
                    if (s.gateOn && s.inputStages != 0 && !plan.pairedInput)  // in one loop
                        gainsVary[i] =
                            kernels->inputGate(s.inputStages, filters[i], plan.mix, own[i], other,
                                               work.x[i], gates[i], work.gains[i], frames);
                    else if (s.gateOn)
                        gainsVary[i] =
                            kernels->gate(gates[i], own[i], other, work.gains[i], frames);
                }
            }
        }
#pragma GCC unroll 2
        for (int32_t i = 0; i < channels; ++i) {
            const ChannelSettings& s = plan.channel[i];
            if (plan.pairedInput) {
                x[i] = work.x[i];
            } else if (s.inputStages != 0) {
                if (!s.gateOn || plan.pairedGates)  // else run beside its gate
                    kernels->input(s.inputStages, filters[i], plan.mix, own[i],
                                   channels == 2 ? own[1 - i] : nullptr, work.x[i], frames);
                x[i] = work.x[i];
            }
        }
    }
    // The tank: pre-delay and combs of both channels at once where the kernels pair the
    // combs, else channel by channel; then each channel's all-passes and outputs. The combs
    // read the pre-delay's outputs where it leaves them (its line, or combIn where they meet
    // the line's end) and scale them themselves.
    if (plan.pairedCombs) {
        const float* delayed[inputSlots];
#pragma GCC unroll 2
        for (int32_t i = 0; i < channels; ++i)
            delayed[i] = kernels->preDelay(preDelays[i], x[i], work.combIn[i], frames);
        runCombPair(delayed, plan.inputGain, work.wet, frames);
    }
#pragma GCC unroll 2
    for (int32_t i = 0; i < channels; ++i) {
        if (!plan.pairedCombs) {
            if (combsSilent[i]) {
                const float* delayed =
                    kernels->preDelay(preDelays[i], x[i], work.combIn[i], frames);
                runCombs(i, delayed, plan.inputGain, work.wet[i], frames);
            } else {  // sounding combs are run whatever the input: both stages in one call
                const float* delayed =
                    kernels->preDelayCombs(preDelays[i], x[i], plan.inputGain, work.combIn[i],
                                           tanks[i], work.wet[i], frames);
                keepCombs(i, delayed, frames);
            }
        }
        bool nonFinite;
        if (float* out = soleOutput(i, plan, outputs, start, outputCount)) {
            // One output for the wet part: the all-passes and the mix in one call.
            WetMix& mix = soleMixes[i];
            mix.gains = gainsVary[i] ? work.gains[i] : nullptr;
            mix.gain = gates[i].gain;
            mix.out = out;
            nonFinite = runAllpassesMix(i, mix, replacing, frames);
        } else {
            nonFinite =
                mixOutputs(i, plan, outputs, start, frames, replacing, outputCount, gainsVary[i]);
        }
        recoverIfNonFinite(i, nonFinite);
    }
}

// The inputs of one piece into the snapshot; missing inputs and non-finite samples read as
// silence.
template <int32_t channels>
[[gnu::always_inline]] inline void ReverbEngine::takeInputs(const float* const* inputs,
                                                            int32_t start, int32_t frames) {
    if (channels == 2 && inputs[0] != nullptr && inputs[1] != nullptr) {  // both in one loop
        const float* const from[2] = {inputs[0] + start, inputs[1] + start};
        const int found = kernels->copyCheckedPair(work.snapshot, from, frames);
        if ((found & 1) != 0) silenceNonFinite(work.snapshot[0], frames);
        if ((found & 2) != 0) silenceNonFinite(work.snapshot[1], frames);
        return;
    }
#pragma GCC unroll 2
    for (int32_t i = 0; i < channels; ++i) {
        float* to = work.snapshot[i];
        if (inputs[i] == nullptr)
            std::fill(to, to + frames, 0.0f);
        else if (kernels->copyChecked(to, inputs[i] + start, frames))
            silenceNonFinite(to, frames);
    }
}

// The channel's mix of its wet part, an output still to be named.
[[gnu::always_inline]] inline WetMix ReverbEngine::wetMixOf(int32_t channel, const BlockPlan& plan,
                                                            bool perSample, bool keepWet) const {
    const ChannelSettings& s = plan.channel[channel];
    return WetMix{work.wet[channel],
                  perSample ? work.gains[channel] : nullptr,
                  gates[channel].gain,
                  s.wet,
                  s.dry,
                  work.snapshot[channel],
                  nullptr,
                  keepWet};
}

// The channel's one output where its wet part goes to that alone (no mirrored second one),
// else null.
[[gnu::always_inline]] inline float* ReverbEngine::soleOutput(int32_t channel,
                                                              const BlockPlan& plan,
                                                              float* const* outputs, int32_t start,
                                                              int32_t outputCount) const {
    if ((channel == 0 && plan.mirrorMono) || channel >= outputCount) return nullptr;
    float* out = outputs[channel];
    return out == nullptr ? nullptr : out + start;
}

// The tank's output through the all-passes, the gate and the wet gain into the channel's
// outputs. The first output gets them all in one call; a mirrored second one reuses the wet
// part the first left in the buffer. Answers whether the wet part held a NaN or an infinity.
[[gnu::always_inline]] inline bool ReverbEngine::mixOutputs(int32_t channel, const BlockPlan& plan,
                                                            float* const* outputs, int32_t start,
                                                            int32_t frames, bool replacing,
                                                            int32_t outputCount, bool perSample) {
    const ChannelSettings& s = plan.channel[channel];
    const float* own = work.snapshot[channel];
    // A mirrored second output takes the wet part the first one leaves in the buffer.
    const int32_t targets = (channel == 0 && plan.mirrorMono) ? 2 : 1;
    WetMix mix = wetMixOf(channel, plan, perSample, targets > 1);
    bool mixed = false;
    bool nonFinite = false;
    for (int32_t t = 0; t < targets; ++t) {
        if (channel + t >= outputCount || outputs[channel + t] == nullptr) continue;
        float* out = outputs[channel + t] + start;
        if (!mixed) {
            mix.out = out;
            nonFinite = runAllpassesMix(channel, mix, replacing, frames);
            mixed = true;
        } else if (replacing) {
            for (int32_t j = 0; j < frames; ++j) out[j] = s.dry * own[j] + mix.acc[j];
        } else {
            for (int32_t j = 0; j < frames; ++j) out[j] = out[j] + mix.acc[j];
        }
    }
    if (!mixed) {  // no output to write: the all-passes still run and the wet part is checked
        mix.out = work.x[channel];
        nonFinite = runAllpassesMix(channel, mix, true, frames);
    }
    return nonFinite;
}

void ReverbEngine::processBlock(const float* const* inputs, float* const* outputs,
                                int32_t sampleFrames, bool replacing, int32_t outputCount) {
    if (sampleFrames <= 0 || inputs == nullptr || outputs == nullptr || outputCount <= 0) return;
    if (channelCount <= 0) return;
    if (!ready) {
        writeDryOnly(inputs, outputs, sampleFrames, replacing, outputCount);
        return;
    }
    // The channels share nothing but their inputs, so running both over one piece at a time
    // from a snapshot gives what running channel 0 over the whole block, then channel 1,
    // gives with separate buffers, and stays right when an output is also an input.
    plan.mirrorMono =
        channelCount == 1 && outputCount >= 2 && outputs[1] != nullptr && outputs[1] != outputs[0];
    // A block of one piece, the usual case, with its start known.
    if (sampleFrames <= plan.pieceLimit) {
        if (channelCount == 2)
            processPiece<2>(plan, inputs, outputs, 0, sampleFrames, replacing, outputCount);
        else
            processPiece<1>(plan, inputs, outputs, 0, sampleFrames, replacing, outputCount);
    } else if (channelCount == 2) {
        for (int32_t start = 0; start < sampleFrames; start += plan.pieceLimit) {
            const int32_t frames = std::min(plan.pieceLimit, sampleFrames - start);
            processPiece<2>(plan, inputs, outputs, start, frames, replacing, outputCount);
        }
    } else {
        for (int32_t start = 0; start < sampleFrames; start += plan.pieceLimit) {
            const int32_t frames = std::min(plan.pieceLimit, sampleFrames - start);
            processPiece<1>(plan, inputs, outputs, start, frames, replacing, outputCount);
        }
    }
}

// The eight combs side by side, fed combIn x gain. Combs in exact silence stay so while their
// input is silent: they give +0.0 and write +0.0 over +0.0, and only their cursors move.
// Whether they are is looked at only when a silent piece has left every store +0.0, as at the
// end of a tail.
void ReverbEngine::runCombs(int32_t channel, const float* combIn, float gain, float* sum,
                            int32_t frames) {
    if (skipSilentCombs(channel, combIn, sum, frames)) return;
    kernels->combs(tanks[channel], combIn, gain, sum, frames);
    keepCombs(channel, combIn, frames);
}

// Both channels' combs in one kernel call; a channel in exact silence is skipped as runCombs
// skips it, and the other then runs alone.
void ReverbEngine::runCombPair(const float* const combIn[2], float gain, float* const sum[2],
                               int32_t frames) {
    bool skipped[2];
    for (int32_t c = 0; c < 2; ++c) skipped[c] = skipSilentCombs(c, combIn[c], sum[c], frames);
    if (skipped[0] && skipped[1]) return;
    if (skipped[0] || skipped[1]) {
        const int32_t c = skipped[0] ? 1 : 0;
        kernels->combs(tanks[c], combIn[c], gain, sum[c], frames);
        keepCombs(c, combIn[c], frames);
        return;
    }
    kernels->combsPair(tanks, combIn, gain, sum, frames);
    for (int32_t c = 0; c < 2; ++c) keepCombs(c, combIn[c], frames);
}

// While a channel's combs are known to be in exact silence and its input is silent: a sum of
// +0.0, the cursors moved on, and true. The input is looked at before its gain: a zero stays
// one, and a sample whose product vanishes only has silent combs run, which leaves them so.
bool ReverbEngine::skipSilentCombs(int32_t channel, const float* combIn, float* sum,
                                   int32_t frames) {
    if (!combsSilent[channel] || !allZero(combIn, frames)) return false;
    std::fill(sum, sum + frames, 0.0f);
    CombLanes& lanes = tanks[channel];
    for (int32_t k = 0; k < tuning::combCount; ++k) {
        int32_t& cursor = lanes.lines.cursor[k];
        cursor = (cursor + frames) % lanes.lines.length[k];
    }
    combsBehind[channel] = true;
    return true;
}

// After a comb kernel: the channel's combs behind their lanes, and whether they are now in
// exact silence (the lines' contents are the combs' own, only the cursors lag).
[[gnu::always_inline]] inline void ReverbEngine::keepCombs(int32_t channel, const float* combIn,
                                                           int32_t frames) {
    CombFilter* tank = &combs[channel * tuning::combCount];
    const CombLanes& lanes = tanks[channel];
    combsBehind[channel] = true;
    bool& silent = combsSilent[channel];
    const StoresLook look = lookAtStores(lanes.store);
    storesNonFinite[channel] = look.nonFinite;
    silent = look.positiveZero && allZero(combIn, frames);
    for (int32_t k = 0; k < tuning::combCount && silent; ++k) {
        DelayLine& line = tank[k].line;
        silent = allPositiveZero(line.data(), line.length());
    }
}

// The four all-passes in series over the tank's output, and on into the mix, in one call.
[[gnu::always_inline]] inline bool ReverbEngine::runAllpassesMix(int32_t channel, const WetMix& mix,
                                                                 bool replacing, int32_t frames) {
    AllpassLanes& lanes = allpassLanes[channel];
    lanes.roomFor(&allpasses[channel * tuning::allpassCount], frames);
    const bool nonFinite = kernels->allpassesMix(lanes, mix, replacing, frames);
    lanes.advanceBy(frames);
    return nonFinite;
}

[[gnu::always_inline]] inline void ReverbEngine::recoverIfNonFinite(int32_t channel,
                                                                    bool wetNonFinite) {
    if (wetNonFinite || storesNonFinite[channel]) {
        silenceChannel(channel);
        return;
    }
    if (!plan.channel[channel].checkState) return;
    if (stateNonFinite(filters[channel], gates[channel])) silenceChannel(channel);
}

void ReverbEngine::silenceChannel(int32_t channel) {
    giveBackTanks();
    for (int32_t k = 0; k < tuning::combCount; ++k) {
        CombFilter& filter = combs[channel * tuning::combCount + k];
        filter.reset();
    }
    combsSilent[channel] = true;
    tanks[channel].take(&combs[channel * tuning::combCount]);
    storesNonFinite[channel] = false;
    for (int32_t k = 0; k < tuning::allpassCount; ++k)
        allpasses[channel * tuning::allpassCount + k].reset();
    allpassLanes[channel].take(&allpasses[channel * tuning::allpassCount]);
    preDelays[channel].reset();
    filters[channel].highPass.reset();
    filters[channel].lowPass.reset();
    ChannelGate& gate = gates[channel];
    gate.fastEnv = 0.0;
    gate.slowEnv = 0.0;
    if (!std::isfinite(gate.gain)) gate.gain = 0.0f;
}

// Without its delay memory the engine passes the dry part only.
void ReverbEngine::writeDryOnly(const float* const* inputs, float* const* outputs,
                                int32_t sampleFrames, bool replacing, int32_t outputCount) {
    if (!replacing) return;
    const float wd = limited(wetDry, tuning::wetDryLimit);
    const float dry = wd > tuning::balanceMidpoint ? 1.0f : 2.0f * wd;
    const bool mirrorMono =
        channelCount == 1 && outputCount >= 2 && outputs[1] != nullptr && outputs[1] != outputs[0];
    const int32_t targets = mirrorMono ? 2 : std::min(outputCount, channelCount);
    for (int32_t i = 0; i < targets; ++i) {
        const float* in = inputs[i < channelCount ? i : 0];
        float* out = outputs[i];
        if (out == nullptr) continue;
        for (int32_t j = 0; j < sampleFrames; ++j) out[j] = in != nullptr ? dry * in[j] : 0.0f;
    }
}
