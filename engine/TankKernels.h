// The tank's inner loops over a run of samples, in vector lanes: the eight combs of a channel
// side by side (each lane one comb), the all-passes across time. A table of them is chosen
// once per machine: 8 lanes where the processor has AVX2, otherwise the 4 lanes of SSE2,
// which every x86-64 processor has. Both give the same bits as the one-sample steps of
// CombFilter and AllpassFilter.
#pragma once

#include <cstdint>

#include "engine/EngineTuning.h"

// The eight combs of one channel as the kernels see them: where each line's run starts and
// the loop settings. The store values go in and come back out.
struct CombLanes {
    float* rows[tuning::combCount];
    float feedback[tuning::combCount];
    float damp1[tuning::combCount];
    float damp2[tuning::combCount];
    float store[tuning::combCount];
};

// The same input filter of both channels, lane c holding channel c's state and
// coefficients (b2 equals b0 for both kinds).
struct BiquadPair {
    float x1[2], x2[2], y1[2], y2[2];
    float b0[2], b1[2], a1[2], a2[2];
};

// The last stage of a channel: the tank's output through the gate and the wet gain into a
// host buffer. gains is null when the gate is off (then gain holds its fixed gain).
struct WetMix {
    float* acc;          // the tank's output in, the wet part out
    const float* gains;  // the gate's gain per sample, or null
    float gain;
    float wet;
    float dry;
    const float* own;  // the channel's input (replacing only)
    float* out;
};

// Which of the input stages run: cross-feed, high-pass, low-pass.
enum InputStages : int32_t { stageCross = 1, stageHighPass = 2, stageLowPass = 4 };

struct TankKernels {
    const char* name;  // "avx2" or "sse2"
    bool avx2;         // whether the processor's AVX2 instructions are in use
    // [audio thread; caller holds the effect's lock] n samples of all eight combs, each fed
    // input[t]; sum[t] = their outputs added in comb order. No row may wrap within n.
    void (*combs)(CombLanes& lanes, const float* input, float* sum, int32_t n);
    // [audio thread; caller holds the effect's lock] n samples of one all-pass whose run
    // starts at line (no wrap within n), acc filtered in place.
    void (*allpass)(float* line, float feedback, float* acc, int32_t n);
    // [audio thread; caller holds the effect's lock] Both channels' cross-feed and filters
    // over n samples, side by side in two lanes: x[c][t] from own[c][t] (and the other
    // channel's input when cross-feeding), through the stages named in `stages`.
    void (*filterPair)(int32_t stages, BiquadPair& high, BiquadPair& low, float mix,
                       const float* const own[2], float* const x[2], int32_t n);
    // [audio thread; caller holds the effect's lock] n samples of wet = (acc x gain) x wet,
    // stored back into acc, and out = dry x own + wet (replacing) or out + wet (adding).
    // Answers whether any wet sample is a NaN or an infinity.
    bool (*mixWet)(const WetMix& mix, bool replacing, int32_t n);
    // [audio thread; no lock] Copies n samples; answers whether any is a NaN or an infinity.
    bool (*copyChecked)(float* to, const float* from, int32_t n);
    // [audio thread; no lock] to[t] = from[t] x gain for n samples.
    void (*scale)(float* to, const float* from, float gain, int32_t n);

    // [any thread; no lock] The widest table this processor runs.
    static const TankKernels& best();
    // [any thread; no lock] The SSE2 table, which every x86-64 processor runs.
    static const TankKernels& baseline();
};
