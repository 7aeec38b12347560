/*
 * Keeps one loaded plug-in for the whole process and runs a fixed signal through an effect made
 * from it. The library is opened on first need and never unloaded, so effects can come and go
 * around it. Any failure to load, or a non-finite sample, aborts the process.
 */
#include "tests/fuzz/FuzzedEffect.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

std::shared_ptr<PluginLibrary>& plugin() {
    static std::shared_ptr<PluginLibrary> library;
    return library;
}

}  // namespace

void FuzzedEffect::loadPlugin() {
    // Makes repeated calls harmless, since the constructor calls this each time.
    if (plugin() != nullptr) return;
    std::string error;
    plugin() = PluginLibrary::open(LRM_FUZZ_PLUGIN, error, PluginLibrary::Unload::never);
    if (plugin() == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", LRM_FUZZ_PLUGIN, error.c_str());
        std::abort();
    }
}

FuzzedEffect::FuzzedEffect() {
    loadPlugin();
    effect = std::make_unique<HostedEffect>(plugin());
    if (effect->descriptor() == nullptr) std::abort();
}

void FuzzedEffect::start() { effect->start(44100.0f, maxFrames, 2); }

void FuzzedEffect::processAndCheck(int frames, bool replacing) {
    static float in[2][maxFrames];
    static float out[2][maxFrames];
    if (frames > maxFrames) frames = maxFrames;
    for (int f = 0; f < frames; ++f) {
        in[0][f] = (f % 7 == 0) ? 0.9f : -0.1f;
        in[1][f] = (f % 5 == 0) ? -0.7f : 0.2f;
        // Cleared on each run because the buffers are static and the non-replacing mode, also used
        // when the effect cannot replace, adds to them.
        out[0][f] = out[1][f] = 0.0f;
    }
    float* inputs[2] = {in[0], in[1]};
    float* outputs[2] = {out[0], out[1]};
    effect->process(inputs, outputs, frames, replacing && effect->canReplace());
    for (int c = 0; c < 2; ++c)
        for (int f = 0; f < frames; ++f)
            if (!std::isfinite(out[c][f])) {
                std::fprintf(stderr, "non-finite output at channel %d, frame %d\n", c, f);
                std::abort();
            }
}
