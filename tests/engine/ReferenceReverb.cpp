/*
 * Computes the reverb one sample at a time: gate level, high-pass and low-pass, pre-delay, eight
 * parallel combs, four allpasses in series, then the wet and dry mix. start() must come first,
 * because it sizes the delay lines and sets the filters and gates. recalculate() turns the program
 * into line lengths, feedback, damping and filter coefficients, so it must follow a program
 * change, while process() reads balance, stereo mix and gate thresholds straight from the program.
 */
#include "ReferenceReverb.h"

#include <bit>
#include <cfloat>
#include <cmath>

namespace {

// Lengths in samples at 44100 Hz. They are scaled by the sample rate, the combs also by room size,
// and channel 1 gets 23 more before scaling.
const int32_t combTable[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
const int32_t allpassTable[4] = {556, 441, 341, 225};

// A zero exponent field means zero or subnormal, and both become +0.0, negative zero included.
// Normal values, infinities and NaN pass through.
float flush(float v) { return (std::bit_cast<uint32_t>(v) & 0x7f800000u) == 0 ? 0.0f : v; }

void advance(int32_t& cursor, size_t length) {
    cursor = cursor + 1;
    if (cursor == static_cast<int32_t>(length)) cursor = 0;
}

}  // namespace

// A cursor past the new end restarts at 0: shrinking to 500 samples moves cursor 800 to 0 but
// leaves 300 alone. n must be at least 1, because process() reads the line at its cursor.
void ReferenceReverb::resize(Line& line, int32_t n) {
    const int32_t i = line.cursor;
    line.data.resize(static_cast<size_t>(n), 0.0f);  // new samples read 0, old ones stay
    line.cursor = i < n ? i : 0;
}

void ReferenceReverb::setupFilter(Biquad& f, float frequency, float rate, bool force) {
    if (rate == 0.0f) return;
    // Returning here keeps the filter's memory, so a recalculation with the same cutoff does not
    // interrupt a sounding filter.
    if (!force && frequency == f.frequency && rate == f.rate) return;
    // Cutoffs from half the rate up are computed at 0.49 of the rate (the cookbook filter
    // is unstable there).
    double cutoff = frequency;
    // At 8000 Hz a 20000 Hz cutoff is computed as 3920 Hz. The requested value is still the one
    // remembered below, because process() compares it with 20 and 20000 to decide whether the
    // filter runs.
    if (cutoff >= 0.5 * rate) cutoff = 0.49 * rate;
    const double w = 6.283185307179586 * cutoff / rate;
    const double c = std::cos(w);
    // This is sin(w) / 2Q with Q = 1.
    const double alpha = 0.5 * std::sin(w);
    const double B0 = f.highPass ? (1 + c) / 2 : (1 - c) / 2;
    const double B1 = f.highPass ? -(1 + c) : 1 - c;
    const double A0 = 1 + alpha;
    f.b0 = float(B0 / A0);
    f.b1 = float(B1 / A0);
    f.b2 = float(B0 / A0);
    f.a1 = float(-2 * c / A0);
    f.a2 = float((1 - alpha) / A0);
    f.x1 = f.x2 = f.y1 = f.y2 = 0;
    f.frequency = frequency;
    f.rate = rate;
}

void ReferenceReverb::start(float rate, int32_t count) {
    channelCount = count;
    sampleRate = rate;
    const float rateScale = sampleRate * 2.2675736545352265e-05f;
    for (int32_t c = 0; c < 2; ++c) {
        Channel& ch = channels[c];
        for (int32_t k = 0; k < 4; ++k)
            resize(ch.allpasses[k], int32_t(float(allpassTable[k] + 23 * c) * rateScale));
        // Holds 100 ms plus one sample, 4411 at 44100 Hz. A longer pre-delay would make the read
        // index in recalculate() negative.
        resize(ch.preDelay, int32_t(100.0f * sampleRate * 0.001f) + 1);
        ch.gate.open = false;
        ch.gate.ramping = false;
        ch.gate.gain = 0;
        ch.gate.gainStep = 0;
        ch.gate.rate = sampleRate;
        // Whole samples in 1 ms, 44 at 44100 Hz, which gives a fastKeep of about 0.9775.
        const double n = std::trunc(double(sampleRate) * 0.001);
        ch.gate.fastEnv = 0;
        ch.gate.fastKeep = std::exp(-1.0 / n);
        ch.gate.fastTake = 1.0 - ch.gate.fastKeep;
        ch.lowPass.highPass = false;
        ch.highPass.highPass = true;
        setupFilter(ch.lowPass, program.lowPassHz, sampleRate, true);
        setupFilter(ch.highPass, program.highPassHz, sampleRate, true);
    }
    clearMemory();
    recalculate();
    clearMemory();
}

void ReferenceReverb::recalculate() {
    // Channel 0's sensitivity sets the slow envelope of both channels.
    const int32_t slowSamples = int32_t(program.gates[0].sensitivityMs * sampleRate * 0.001f);
    const float roomScale = sampleRate * 2.2675736545352265e-05f * program.roomSize;
    const int32_t n = channelCount == 0 ? 1 : channelCount;
    for (int32_t c = 0; c < n; ++c) {
        Channel& ch = channels[c];
        if (channelCount != 0) {
            for (int32_t k = 0; k < 8; ++k) {
                Comb& comb = ch.combs[k];
                resize(comb.line, int32_t(float(combTable[k] + 23 * c) * roomScale));
                comb.feedback = program.decay;
                comb.damp1 = program.damping;
                comb.damp2 = 1 - program.damping;
            }
            const int32_t length = int32_t(ch.preDelay.data.size());
            const int32_t d = int32_t(sampleRate * program.preDelayMs * 0.001f);
            // Puts the read index d + 1 samples behind the cursor. With 10 ms at 44100 Hz and the
            // cursor at 0 this is 0 - 441 - 1 + 4411 = 3969, so even a pre-delay of 0 delays by
            // one sample.
            int32_t r = ch.preDelay.cursor - d - 1 + length;
            if (r >= length) r -= length;
            ch.readIndex = r;
        }
        if (program.gates[c].gateOn >= 0.5f) {
            ch.gate.slowEnv = 0;
            ch.gate.slowKeep = std::exp(-1.0 / double(slowSamples));
            ch.gate.slowTake = 1.0 - ch.gate.slowKeep;
        } else {
            // process() does not step a gate that is off, so without this the gain of 0 from
            // start() would mute the wet signal.
            ch.gate.gain = 1.0f;
        }
        setupFilter(ch.highPass, program.highPassHz, sampleRate, false);
        setupFilter(ch.lowPass, program.lowPassHz, sampleRate, false);
    }
}

// Cursors, envelopes and gate gain are left as they are.
void ReferenceReverb::clearMemory() {
    for (Channel& ch : channels) {
        // The combs' stores too: one left over would bring the old tail back after a clear.
        for (Comb& comb : ch.combs) {
            std::fill(comb.line.data.begin(), comb.line.data.end(), 0.0f);
            comb.store = 0;
        }
        for (Line& line : ch.allpasses) std::fill(line.data.begin(), line.data.end(), 0.0f);
        std::fill(ch.preDelay.data.begin(), ch.preDelay.data.end(), 0.0f);
        for (Biquad* f : {&ch.lowPass, &ch.highPass}) f->x1 = f->x2 = f->y1 = f->y2 = 0;
    }
}

// The fast envelope opens the gate and the slow one closes it. The closing test runs second, so a
// gate whose slow envelope is still under closeThreshold shuts again in the same call. A
// closeThreshold of 0 never closes it, since the envelope cannot go below 0.
void ReferenceReverb::gateStep(Gate& g, const ChannelGate& p, double level) const {
    g.fastEnv = g.fastKeep * g.fastEnv + g.fastTake * level;
    if (g.fastEnv < DBL_MIN) g.fastEnv = 0.0;  // subnormal envelopes become +0.0
    if (g.fastEnv > p.openThreshold && !g.open) {
        g.open = true;
        g.ramping = true;
        g.gainStep = 1.0f / (g.rate * 0.001f);
    }
    g.slowEnv = g.slowKeep * g.slowEnv + g.slowTake * level;
    if (g.slowEnv < DBL_MIN) g.slowEnv = 0.0;
    if (g.slowEnv < p.closeThreshold && g.open) {
        g.open = false;
        g.ramping = true;
        // A fade of 0 ms gives a step of minus infinity, which the clamp below turns into gain 0
        // on the same sample.
        g.gainStep = -1.0f / (p.fadeOutMs * g.rate * 0.001f);
    }
    if (g.ramping) {
        g.gain = g.gain + g.gainStep;
        if (g.open && g.gain > 1.0f) {
            g.gain = 1.0f;
            g.gainStep = 0;
            g.ramping = false;
        }
        if (!g.open && g.gain < 0.0f) {
            g.gain = 0.0f;
            g.gainStep = 0;
            g.ramping = false;
        }
    }
}

void ReferenceReverb::process(const float* const* inputs, float* const* outputs,
                              int32_t outputCount, int32_t frames, bool replacing) {
    if (frames == 0) return;
    const bool stereo = channelCount == 2;
    const bool crossFeed = stereo && program.stereoMix != 0;
    // Dividing by 1 + stereoMix keeps the level: two equal inputs x still reach the combs as
    // 0.025x.
    const float inputGain = crossFeed ? 0.025f / (1 + program.stereoMix) : 0.025f;
    if (channelCount <= 0) return;

    for (int32_t i = 0; i < channelCount; ++i) {
        Channel& ch = channels[i];
        const bool highPassOn = ch.highPass.frequency > 20.0f;
        const bool lowPassOn = ch.lowPass.frequency < 20000.0f;
        const bool gateOn = program.gates[i].gateOn >= 0.5f;
        const float wetDry = program.wetDry;
        // A balance of 0.25 gives dry 0.5 and wet 1; 0.75 gives dry 1 and wet 0.5.
        const float dry = wetDry > 0.5f ? 1.0f : 2 * wetDry;
        const float wet = wetDry > 0.5f ? 2 * (1 - wetDry) : 1.0f;
        const float* other = stereo ? inputs[1 - i] : nullptr;
        const int32_t mirrors = (channelCount == 1 && outputCount > 1) ? 2 : 1;

        for (int32_t j = 0; j < frames; ++j) {
            float x = inputs[i][j];
            if (gateOn) {
                float level = std::fabs(x);
                if (stereo) level = level + std::fabs(other[j]);
                gateStep(ch.gate, program.gates[i], level);
            }
            if (crossFeed) x = x + program.stereoMix * other[j];
            for (Biquad* f : {&ch.highPass, &ch.lowPass}) {
                if (f == &ch.highPass ? !highPassOn : !lowPassOn) continue;
                // b0 equals b2 in both filter kinds, so one product serves x and x2. Regrouping
                // the terms would change the rounding and break the bit-for-bit match.
                float y =
                    flush(f->b0 * (x + f->x2) + f->b1 * f->x1 - f->a1 * f->y1 - f->a2 * f->y2);
                // Fallen quiet: no input for its whole memory, last two outputs under 2^-100, the
                // newer not yet zero.
                const float q = 0x1p-100f;
                if (x == 0.0f && f->x1 == 0.0f && f->x2 == 0.0f && y != 0.0f && std::fabs(y) < q &&
                    std::fabs(f->y1) < q)
                    y = f->y1 = 0.0f;
                f->x2 = f->x1;
                f->x1 = x;
                f->y2 = f->y1;
                f->y1 = y;
                x = y;
            }

            std::vector<float>& pre = ch.preDelay.data;
            // Read before write: at the full 100 ms both indices meet, and writing first would
            // return the input undelayed.
            const float p = pre[size_t(ch.readIndex)];
            advance(ch.readIndex, pre.size());
            pre[size_t(ch.preDelay.cursor)] = x;
            advance(ch.preDelay.cursor, pre.size());

            const float combIn = p * inputGain;
            float acc = 0;
            for (int32_t k = 0; k < 8; ++k) {
                Comb& comb = ch.combs[k];
                float& slot = comb.line.data[size_t(comb.line.cursor)];
                const float out = flush(slot);
                // A one-pole low-pass inside the loop: more damping keeps more of the old store
                // and dulls each repeat.
                comb.store = flush(out * comb.damp2 + comb.store * comb.damp1);
                slot = combIn + comb.store * comb.feedback;
                advance(comb.line.cursor, comb.line.data.size());
                acc = k == 0 ? out : acc + out;
            }
            for (Line& line : ch.allpasses) {
                float& slot = line.data[size_t(line.cursor)];
                const float delayed = flush(slot);
                slot = acc + delayed * 0.5f;
                advance(line.cursor, line.data.size());
                // While an allpass line is still empty it just negates its input. Four in a row
                // cancel out, so the first echo keeps its sign.
                acc = delayed - acc;
            }
            for (int32_t m = 0; m < mirrors; ++m) {
                float& out = outputs[i + m][j];
                if (replacing) out = dry * inputs[i][j];
                // The gate gain scales the wet part only.
                out = out + (acc * ch.gate.gain) * wet;
            }
        }
    }
}

int32_t ReferenceReverb::combLength(int32_t channel, int32_t k) const {
    return int32_t(channels[channel].combs[k].line.data.size());
}
