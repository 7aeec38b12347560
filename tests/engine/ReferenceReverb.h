// A plain model of the reverb's per-sample chain, written straight from the behaviour the
// engine must have, with none of the engine's code: growable lines as vectors, one channel
// over the whole block and then the next, every step spelt out. The engine is held to it
// bit for bit, so the engine may be rearranged for speed without changing its sound.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ProgramRecord.h"

class ReferenceReverb {
public:
    ProgramRecord program;  // parameter fields only; the model keeps its own working state

    // Switch-on: channels, rate set-up, recalculation, silence.
    void start(float sampleRate, int32_t channels);
    void recalculate();
    void clearMemory();
    // Needs input buffers that no output shares (the model reads inputs after writing
    // channel 0). With one channel and two outputs, output 1 gets channel 0's result too.
    void process(const float* const* inputs, float* const* outputs, int32_t outputCount,
                 int32_t frames, bool replacing);

    int32_t combLength(int32_t channel, int32_t k) const;

private:
    struct Line {
        std::vector<float> data;
        int32_t cursor = 0;
    };
    struct Comb {
        Line line;
        float feedback = 0, store = 0, damp1 = 0, damp2 = 0;
    };
    struct Biquad {
        bool highPass = false;
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0, b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        float frequency = 0, rate = 0;
    };
    struct Gate {
        double fastEnv = 0, fastKeep = 0, fastTake = 0, slowEnv = 0, slowKeep = 0, slowTake = 0;
        float gain = 0, gainStep = 0, rate = 0;
        bool open = false, ramping = false;
    };
    struct Channel {
        Comb combs[8];
        Line allpasses[4];
        Line preDelay;
        int32_t readIndex = 0;
        Biquad lowPass, highPass;
        Gate gate;
    };

    static void resize(Line& line, int32_t n);
    static void setupFilter(Biquad& f, float frequency, float rate, bool force);
    void gateStep(Gate& g, const ChannelGate& params, double level) const;

    int32_t channelCount = 0;
    float sampleRate = 44100.0f;
    Channel channels[2];
};
