// The implementations the reverb contract runs against, behind one small adapter shape:
// start (switch-on at a rate and channel count), program (the fields to edit), recalculate,
// clearMemory and process. An optimised engine joins by adding an adapter here and one
// instantiation line in ReverbContractTest.cpp.
#pragma once

#include <vector>

#include "ReferenceReverb.h"
#include "engine/ReverbEngine.h"

struct EngineAdapter {
    ReverbEngine engine;

    ProgramRecord& program() { return engine; }
    void start(float rate, int32_t channels) {
        engine.prepare(rate, channels);
        engine.recalculate();
        engine.clearMemory();
    }
    void recalculate() { engine.recalculate(); }
    void clearMemory() { engine.clearMemory(); }
    void process(const float* const* in, float* const* out, int32_t outputCount, int32_t frames,
                 bool replacing) {
        engine.processBlock(in, out, frames, replacing, outputCount);
    }
};

// The engine on its SSE2 tank, whatever this processor could run: every variant must give
// the same bits.
struct BaselineEngineAdapter : EngineAdapter {
    BaselineEngineAdapter() { engine.useBaselineKernels(); }
};

struct ReferenceAdapter {
    ReferenceReverb model;
    std::vector<float> copies[2];

    ProgramRecord& program() { return model.program; }
    void start(float rate, int32_t channels) { model.start(rate, channels); }
    void recalculate() { model.recalculate(); }
    void clearMemory() { model.clearMemory(); }
    // The model reads its inputs after writing outputs, so it gets copies: the contract asks
    // that outputs may share buffers with inputs.
    void process(const float* const* in, float* const* out, int32_t outputCount, int32_t frames,
                 bool replacing) {
        const float* own[2] = {nullptr, nullptr};
        for (int c = 0; c < 2; ++c) {
            if (in[c] == nullptr) continue;
            copies[c].assign(in[c], in[c] + (frames > 0 ? frames : 0));
            own[c] = copies[c].data();
        }
        model.process(own, out, outputCount, frames, replacing);
    }
};
