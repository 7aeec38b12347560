#include "engine/ReverbEngine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <new>
#include <utility>

#include "engine/Flush.h"
#include "engine/GatePair.h"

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

constexpr int32_t inputSlots = tuning::channelMax;
// Piece buffers: the inputs' snapshot, a silent input for mono, the filtered input, the gate
// gains, the tank's input and the wet part.
constexpr int32_t scratchSlots = inputSlots + 7;
constexpr int32_t scratchFrames = scratchSlots * tuning::pieceFrames;

// The cross-feed and filters over one piece of one channel, with the stages that are off
// compiled out: a loop with a switched-off stage costs nothing for it.
struct InputStage {
    BiquadFilter& highPass;
    BiquadFilter& lowPass;
    float mix;
    const float* own;
    const float* other;
    float* x;
};

// A biquad's state and coefficients as locals for one piece: in registers, not in memory.
struct BiquadRun {
    float x1, x2, y1, y2;
    const float b0, b1, a1, a2;

    explicit BiquadRun(const BiquadFilter& f)
        : x1(f.x1), x2(f.x2), y1(f.y1), y2(f.y2), b0(f.b0), b1(f.b1), a1(f.a1), a2(f.a2) {}
    void save(BiquadFilter& f) const {
        f.x1 = x1;
        f.x2 = x2;
        f.y1 = y1;
        f.y2 = y2;
    }
    // BiquadFilter::step, with the flush as a branch: off the chain's latency, and rarely
    // taken except in silence, where it is just as predictable.
    float step(float x) {
        float y = b0 * (x + x2) + b1 * x1 - a1 * y1 - a2 * y2;
        if (__builtin_expect(y != 0.0f && y < filterQuietLevel && y > -filterQuietLevel, 0)) {
            if ((std::bit_cast<uint32_t>(y) & 0x7f800000u) == 0) y = 0.0f;
            if (filterFallsQuiet(x, x1, x2, y, y1)) y = y1 = 0.0f;
        }
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

template <bool Cross, bool High, bool Low>
[[gnu::always_inline]] inline void inputLoop(const InputStage& st, int32_t frames) {
    BiquadRun hp(st.highPass);
    BiquadRun lp(st.lowPass);
    for (int32_t j = 0; j < frames; ++j) {
        float x = st.own[j];
        if constexpr (Cross) x = x + st.mix * st.other[j];
        if constexpr (High) x = hp.step(x);
        if constexpr (Low) x = lp.step(x);
        st.x[j] = x;
    }
    hp.save(st.highPass);
    lp.save(st.lowPass);
}

// The same loop twice: with AVX2's three-operand encoding the serial filter chain needs no
// register copies; the baseline runs everywhere.
template <bool Cross, bool High, bool Low>
__attribute__((target("avx2"))) void runInputStageAvx2(const InputStage& st, int32_t frames) {
    inputLoop<Cross, High, Low>(st, frames);
}

template <bool Cross, bool High, bool Low>
void runInputStageSse2(const InputStage& st, int32_t frames) {
    inputLoop<Cross, High, Low>(st, frames);
}

using InputStageRun = void (*)(const InputStage&, int32_t);

template <size_t... Bits>
constexpr auto inputStageTable(bool avx2, std::index_sequence<Bits...>) {
    return avx2 ? std::array<InputStageRun, sizeof...(Bits)>{
                      runInputStageAvx2<(Bits & 1) != 0, (Bits & 2) != 0, (Bits & 4) != 0>...}
                : std::array<InputStageRun, sizeof...(Bits)>{
                      runInputStageSse2<(Bits & 1) != 0, (Bits & 2) != 0, (Bits & 4) != 0>...};
}

constexpr auto inputStagesAvx2 = inputStageTable(true, std::make_index_sequence<8>());
constexpr auto inputStagesSse2 = inputStageTable(false, std::make_index_sequence<8>());

}  // namespace

// Decided once per block and channel; nothing here changes inside a block.
struct ReverbEngine::ChannelSettings {
    bool highPassOn;
    bool lowPassOn;
    bool gateOn;
    bool stereo;
    bool crossFeed;
    float mix;
    float inputGain;
    float dry;
    float wet;
};

// The input stages a channel runs, as InputStages bits.
int32_t inputStagesOf(const ReverbEngine::ChannelSettings& s) {
    return (s.crossFeed ? stageCross : 0) | (s.highPassOn ? stageHighPass : 0) |
           (s.lowPassOn ? stageLowPass : 0);
}

// One channel's piece buffers inside the scratch memory.
struct ReverbEngine::Work {
    const float* silence;
    float* x[inputSlots];
    float* gains[inputSlots];
    float* combIn;
    float* wet;
};

ReverbEngine::ReverbEngine() = default;

const CombFilter& ReverbEngine::comb(int32_t channel, int32_t k) const {
    return combs[channel * tuning::combCount + k];
}

const AllpassFilter& ReverbEngine::allpass(int32_t channel, int32_t k) const {
    return allpasses[channel * tuning::allpassCount + k];
}

void ReverbEngine::setChannelCount(int32_t channels) {
    channelCount = std::clamp<int32_t>(channels, 0, tuning::channelMax);
    refreshReady();
}

void ReverbEngine::prepare(float rate, int32_t channels) {
    setChannelCount(channels);
    prepare(rate);
}

void ReverbEngine::prepare(float rate) {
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
        preDelays[c].line.resize(preDelayLength);
        gates[c].prepare(sampleRate);
        filters[c].setup(limited(lowPassHz, tuning::lowPassLimit), sampleRate, true);
        filters[2 + c].setup(limited(highPassHz, tuning::highPassLimit), sampleRate, true);
    }
    if (!scratch) {
        scratch.reset(new (std::nothrow) float[scratchFrames]);
        // The silent input of mono lives here and is never written again.
        if (scratch) std::fill(scratch.get(), scratch.get() + scratchFrames, 0.0f);
    }
    clearMemory();
    refreshReady();
}

void ReverbEngine::recalculate() {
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
        filters[2 + c].setup(highPass, sampleRate, false);
        filters[c].setup(lowPass, sampleRate, false);
    }
    refreshReady();
}

void ReverbEngine::clearMemory() {
    for (CombFilter& filter : combs) filter.reset();
    for (AllpassFilter& filter : allpasses) filter.reset();
    for (PreDelayLine& line : preDelays) line.reset();
    for (BiquadFilter& filter : filters) filter.reset();
}

void ReverbEngine::loadProgram(const ProgramRecord& source) {
    copyParameters(source);
    recalculate();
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

void ReverbEngine::processBlock(const float* const* inputs, float* const* outputs,
                                int32_t sampleFrames, bool replacing, int32_t outputCount) {
    if (sampleFrames <= 0 || inputs == nullptr || outputs == nullptr || outputCount <= 0) return;
    if (channelCount <= 0) return;
    if (!ready) {
        writeDryOnly(inputs, outputs, sampleFrames, replacing, outputCount);
        return;
    }

    const bool stereo = channelCount == 2;
    const float mix = limited(stereoMix, tuning::stereoMixLimit);
    const bool crossFeed = stereo && mix != 0.0f;
    const float inputGain = crossFeed ? tuning::inputGain / (1.0f + mix) : tuning::inputGain;
    const float wd = limited(wetDry, tuning::wetDryLimit);

    ChannelSettings settings[tuning::channelMax];
    for (int32_t i = 0; i < channelCount; ++i) {
        ChannelSettings& s = settings[i];
        s.highPassOn = highPass(i).lastFrequency > tuning::highPassOffHz;
        s.lowPassOn = lowPass(i).lastFrequency < tuning::lowPassOffHz;
        s.gateOn = gates[i].isOn();
        s.stereo = stereo;
        s.crossFeed = crossFeed;
        s.mix = mix;
        s.inputGain = inputGain;
        s.dry = wd > tuning::balanceMidpoint ? 1.0f : 2.0f * wd;
        s.wet = wd > tuning::balanceMidpoint ? 2.0f * (1.0f - wd) : 1.0f;
    }

    // The channels share nothing but their inputs, so running both over one piece at a time
    // from a snapshot gives what running channel 0 over the whole block, then channel 1,
    // gives with separate buffers, and stays right when an output is also an input.
    float* base = scratch.get();
    float* snapshot[inputSlots] = {base, base + tuning::pieceFrames};
    const Work work{base + 2 * tuning::pieceFrames,
                    {base + 3 * tuning::pieceFrames, base + 4 * tuning::pieceFrames},
                    {base + 5 * tuning::pieceFrames, base + 6 * tuning::pieceFrames},
                    base + 7 * tuning::pieceFrames,
                    base + 8 * tuning::pieceFrames};
    // In stereo with the same stages on in both channels (as the parameters always set
    // them), both channels' cross-feed and filters run together in vector lanes.
    const int32_t stages0 = inputStagesOf(settings[0]);
    const bool pairedInput = stereo && stages0 != 0 && stages0 == inputStagesOf(settings[1]);
    // In stereo both gates hear the same level, so two that are on run side by side.
    const bool pairedGates = stereo && settings[0].gateOn && settings[1].gateOn;
    const bool mirrorMono =
        channelCount == 1 && outputCount >= 2 && outputs[1] != nullptr && outputs[1] != outputs[0];
    // The pre-delay runs a piece as one read and one write, which needs the piece to fit
    // its line.
    int32_t pieceLimit = tuning::pieceFrames;
    for (int32_t i = 0; i < channelCount; ++i)
        pieceLimit = std::min(pieceLimit, preDelays[i].line.length());

    for (int32_t start = 0; start < sampleFrames; start += pieceLimit) {
        const int32_t frames = std::min(pieceLimit, sampleFrames - start);
        for (int32_t i = 0; i < channelCount; ++i) {
            if (inputs[i] == nullptr)
                std::fill(snapshot[i], snapshot[i] + frames, 0.0f);
            else if (kernels->copyChecked(snapshot[i], inputs[i] + start, frames))
                silenceNonFinite(snapshot[i], frames);
        }
        if (pairedInput) filterBothChannels(stages0, mix, snapshot, work, frames);
        bool gainsVary = true;  // per-sample gains written for every channel whose gate is on
        if (pairedGates) {
            gainsVary = kernels->avx2
                            ? GatePair::runAvx2(gates, snapshot[0], snapshot[1], work.gains, frames)
                            : GatePair::run(gates, snapshot[0], snapshot[1], work.gains, frames);
        }
        for (int32_t i = 0; i < channelCount; ++i) {
            const ChannelSettings& s = settings[i];
            const float* own = snapshot[i];
            processPiece(i, s, own, stereo ? snapshot[1 - i] : work.silence, work, frames,
                         pairedInput, pairedGates);
            // The first output gets the fused gate, wet gain and mix; a mirrored second one
            // reuses the wet part the first left in the buffer.
            const bool perSample = s.gateOn && gainsVary;
            WetMix mix{work.wet, perSample ? work.gains[i] : nullptr, gates[i].gain, s.wet, s.dry,
                       own, nullptr};
            bool mixed = false;
            bool nonFinite = false;
            const int32_t targets = (i == 0 && mirrorMono) ? 2 : 1;
            for (int32_t t = 0; t < targets; ++t) {
                if (i + t >= outputCount || outputs[i + t] == nullptr) continue;
                float* out = outputs[i + t] + start;
                if (!mixed) {
                    mix.out = out;
                    nonFinite = kernels->mixWet(mix, replacing, frames);
                    mixed = true;
                } else if (replacing) {
                    for (int32_t j = 0; j < frames; ++j) out[j] = s.dry * own[j] + work.wet[j];
                } else {
                    for (int32_t j = 0; j < frames; ++j) out[j] = out[j] + work.wet[j];
                }
            }
            if (!mixed) {  // no output to write: the wet part is still checked
                mix.out = work.x[i];
                nonFinite = kernels->mixWet(mix, true, frames);
            }
            recoverIfNonFinite(i, nonFinite);
        }
    }
}

// One channel's chain over one piece up to the tank's output in work.wet, with the gate's
// gains beside it; stage by stage: each stage runs over the whole piece before the next, so
// the tank's loops carry no per-sample bookkeeping of the others.
void ReverbEngine::processPiece(int32_t channel, const ChannelSettings& s, const float* own,
                                const float* other, const Work& work, int32_t frames,
                                bool inputDone, bool gateDone) {
    ChannelGate& gate = gates[channel];
    // The gate hears the raw inputs only, so it runs as a stage of its own.
    float* gains = work.gains[channel];
    if (s.gateOn && !gateDone) {
        if (kernels->avx2)
            gate.runAvx2(own, other, gains, frames);
        else
            gate.run(own, other, gains, frames);
    }
    const float* x = own;
    if (inputDone) {
        x = work.x[channel];
    } else if (const int32_t which = inputStagesOf(s); which != 0) {
        const InputStage stage{filters[2 + channel], filters[channel], s.mix, own, other,
                               work.x[channel]};
        (kernels->avx2 ? inputStagesAvx2 : inputStagesSse2)[which](stage, frames);
        x = work.x[channel];
    }
    runPreDelay(channel, x, s.inputGain, work.combIn, frames);
    runCombs(channel, work.combIn, work.wet, frames);
    runAllpasses(channel, work.wet, frames);
}

// Both channels' cross-feed and filters over one piece, side by side.
void ReverbEngine::filterBothChannels(int32_t stages, float mix, const float* const own[2],
                                      const Work& work, int32_t frames) {
    BiquadPair high, low;
    for (int32_t c = 0; c < tuning::channelMax; ++c) {
        for (auto [pair, f] : {std::pair{&high, &filters[2 + c]}, std::pair{&low, &filters[c]}}) {
            pair->x1[c] = f->x1;
            pair->x2[c] = f->x2;
            pair->y1[c] = f->y1;
            pair->y2[c] = f->y2;
            pair->b0[c] = f->b0;
            pair->b1[c] = f->b1;
            pair->a1[c] = f->a1;
            pair->a2[c] = f->a2;
        }
    }
    kernels->filterPair(stages, high, low, mix, own, work.x, frames);
    for (int32_t c = 0; c < tuning::channelMax; ++c) {
        for (auto [pair, f] : {std::pair{&high, &filters[2 + c]}, std::pair{&low, &filters[c]}}) {
            f->x1 = pair->x1[c];
            f->x2 = pair->x2[c];
            f->y1 = pair->y1[c];
            f->y2 = pair->y2[c];
        }
    }
}

// The pre-delay as a whole piece: the output trails the input by delay = d + 1 samples, so
// its first min(frames, delay) samples come from the line and the rest from this piece's
// own input; then the piece's input goes into the line. Exact for pieces up to the line's
// length, which processBlock keeps to.
void ReverbEngine::runPreDelay(int32_t channel, const float* x, float gain, float* combIn,
                               int32_t frames) {
    PreDelayLine& pre = preDelays[channel];
    DelayLine& line = pre.line;
    float* buffer = line.data();
    const int32_t length = line.length();
    const int32_t write = line.cursor();
    int32_t delay = write - pre.readIndex;
    if (delay <= 0) delay += length;

    const int32_t fromLine = std::min(frames, delay);
    int32_t read = pre.readIndex;
    for (int32_t done = 0; done < fromLine;) {
        const int32_t run = std::min(fromLine - done, length - read);
        kernels->scale(combIn + done, buffer + read, gain, run);
        done += run;
        read += run;
        if (read == length) read = 0;
    }
    if (fromLine < frames) kernels->scale(combIn + fromLine, x, gain, frames - fromLine);

    int32_t at = write;
    for (int32_t done = 0; done < frames;) {
        const int32_t run = std::min(frames - done, length - at);
        std::copy(x + done, x + done + run, buffer + at);
        done += run;
        at += run;
        if (at == length) at = 0;
    }
    pre.readIndex += frames;
    if (pre.readIndex >= length) pre.readIndex -= length;
    line.advanceBy(frames);
}

// The eight combs side by side, in runs that end where the first of their lines wraps.
void ReverbEngine::runCombs(int32_t channel, const float* combIn, float* sum, int32_t frames) {
    CombFilter* tank = &combs[channel * tuning::combCount];
    CombLanes lanes;
    for (int32_t k = 0; k < tuning::combCount; ++k) {
        lanes.feedback[k] = tank[k].feedback;
        lanes.damp1[k] = tank[k].damp1;
        lanes.damp2[k] = tank[k].damp2;
        lanes.store[k] = tank[k].filterStore;
    }
    for (int32_t done = 0; done < frames;) {
        int32_t run = frames - done;
        for (int32_t k = 0; k < tuning::combCount; ++k) {
            DelayLine& line = tank[k].line;
            run = std::min(run, line.length() - line.cursor());
            lanes.rows[k] = line.data() + line.cursor();
        }
        kernels->combs(lanes, combIn + done, sum + done, run);
        for (int32_t k = 0; k < tuning::combCount; ++k) tank[k].line.advanceBy(run);
        done += run;
    }
    for (int32_t k = 0; k < tuning::combCount; ++k) tank[k].filterStore = lanes.store[k];
}

// The all-passes one after the other over the piece, each in runs up to its own wrap.
void ReverbEngine::runAllpasses(int32_t channel, float* acc, int32_t frames) {
    for (int32_t k = 0; k < tuning::allpassCount; ++k) {
        AllpassFilter& filter = allpasses[channel * tuning::allpassCount + k];
        DelayLine& line = filter.line;
        for (int32_t done = 0; done < frames;) {
            const int32_t run = std::min(frames - done, line.length() - line.cursor());
            kernels->allpass(line.data() + line.cursor(), filter.feedback, acc + done, run);
            line.advanceBy(run);
            done += run;
        }
    }
}

void ReverbEngine::recoverIfNonFinite(int32_t channel, bool wetNonFinite) {
    if (wetNonFinite) {
        silenceChannel(channel);
        return;
    }
    double sum = 0.0;  // NaN and infinity survive the products, finite values give 0
    for (int32_t k = 0; k < tuning::combCount; ++k)
        sum += combs[channel * tuning::combCount + k].filterStore * 0.0;
    const BiquadFilter& hp = filters[2 + channel];
    const BiquadFilter& lp = filters[channel];
    sum += (hp.y1 + hp.y2 + lp.y1 + lp.y2) * 0.0;
    sum += (gates[channel].fastEnv + gates[channel].slowEnv + gates[channel].gain) * 0.0;
    if (sum == 0.0) return;
    silenceChannel(channel);
}

void ReverbEngine::silenceChannel(int32_t channel) {
    for (int32_t k = 0; k < tuning::combCount; ++k) {
        CombFilter& filter = combs[channel * tuning::combCount + k];
        filter.reset();
    }
    for (int32_t k = 0; k < tuning::allpassCount; ++k)
        allpasses[channel * tuning::allpassCount + k].reset();
    preDelays[channel].reset();
    filters[channel].reset();
    filters[2 + channel].reset();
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
