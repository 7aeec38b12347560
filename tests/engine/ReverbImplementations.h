// The implementations the reverb contract runs against, behind one small adapter shape:
// start (switch-on at a rate and channel count), program (the fields to edit), recalculate,
// clearMemory and process. An optimised engine joins by adding an adapter here and one
// instantiation line in ReverbContractTest.cpp.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "ReferenceReverb.h"
#include "engine/kernels/KernelTable.h"
#include "engine/ReverbEngine.h"

struct EngineAdapter {
    ReverbEngine engine;

    ProgramRecord& program() { return engine; }
    void start(float rate, int32_t channels) { engine.start(rate, channels); }
    void recalculate() { engine.recalculate(); }
    void clearMemory() { engine.clearMemory(); }
    void process(const float* const* in, float* const* out, int32_t outputCount, int32_t frames,
                 bool replacing) {
        engine.processBlock(in, out, frames, replacing, outputCount);
    }
};

// The engine forced onto one variant of its vector code: every variant must give the same
// bits. A variant this processor cannot run is skipped, saying so.
template <class Variant> struct VariantEngineAdapter : EngineAdapter {
    static constexpr const char* variant = Variant::name;
    VariantEngineAdapter() { engine.useKernels(variant); }
};

struct Avx512Kernels {
    static constexpr const char* name = "avx512";
};
struct Avx2Kernels {
    static constexpr const char* name = "avx2";
};
struct Sse2Kernels {
    static constexpr const char* name = "sse2";
};
struct PortableKernels {
    static constexpr const char* name = "portable";
};
using Avx512EngineAdapter = VariantEngineAdapter<Avx512Kernels>;
using Avx2EngineAdapter = VariantEngineAdapter<Avx2Kernels>;
using Sse2EngineAdapter = VariantEngineAdapter<Sse2Kernels>;
using PortableEngineAdapter = VariantEngineAdapter<PortableKernels>;

// Call from a fixture's SetUp: skips the test where Impl is a variant this processor lacks.
template <class Impl> void skipUnlessRunnable() {
    if constexpr (requires { Impl::variant; }) {
        if (KernelTable::named(Impl::variant) == nullptr)
            GTEST_SKIP() << "this processor does not run the \"" << Impl::variant << "\" kernels";
    }
}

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
