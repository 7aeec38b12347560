#include "tests/fuzz/FuzzedEffect.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace {

PluginMainEntry pluginMain = nullptr;

extern "C" int32_t fuzzHostCallback(PluginDescriptor*, int32_t request, int32_t, int32_t, void*,
                                    float) {
    constexpr int32_t reqVersion = 1;
    return request == reqVersion ? 2400 : 0;
}

} // namespace

void FuzzedEffect::loadPlugin() {
    if (pluginMain != nullptr) return;
    void* module = dlopen(LRM_FUZZ_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", LRM_FUZZ_PLUGIN, dlerror());
        std::abort();
    }
    pluginMain = reinterpret_cast<PluginMainEntry>(dlsym(module, "main"));
    if (pluginMain == nullptr) std::abort();
}

FuzzedEffect::FuzzedEffect() {
    loadPlugin();
    descriptor_ = pluginMain(fuzzHostCallback);
    if (descriptor_ == nullptr) std::abort();
}

FuzzedEffect::~FuzzedEffect() { dispatch(1, 0, 0, nullptr, 0.0f); }

int32_t FuzzedEffect::dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer,
                               float opt) {
    return descriptor_->dispatchEntry(descriptor_, opcode, index, value, pointer, opt);
}

void FuzzedEffect::start() {
    dispatch(10, 0, 0, nullptr, 44100.0f);
    dispatch(12, 0, 1, nullptr, 0.0f);
}

void FuzzedEffect::processAndCheck(int frames, bool replacing) {
    static float in[2][maxFrames];
    static float out[2][maxFrames];
    if (frames > maxFrames) frames = maxFrames;
    for (int f = 0; f < frames; ++f) {
        in[0][f] = (f % 7 == 0) ? 0.9f : -0.1f;
        in[1][f] = (f % 5 == 0) ? -0.7f : 0.2f;
        out[0][f] = out[1][f] = 0.0f;
    }
    float* inputs[2] = {in[0], in[1]};
    float* outputs[2] = {out[0], out[1]};
    if (replacing && descriptor_->processReplaceEntry != nullptr)
        descriptor_->processReplaceEntry(descriptor_, inputs, outputs, frames);
    else
        descriptor_->processAddEntry(descriptor_, inputs, outputs, frames);
    for (int c = 0; c < 2; ++c)
        for (int f = 0; f < frames; ++f)
            if (!std::isfinite(out[c][f])) {
                std::fprintf(stderr, "non-finite output at channel %d, frame %d\n", c, f);
                std::abort();
            }
}
