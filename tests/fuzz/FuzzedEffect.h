// The built plug-in as the plug-in fuzz targets drive it: loaded once, one new effect per
// input, reached only through the host library.
#pragma once

#include "hostkit/HostedEffect.h"

#include <cstdint>
#include <memory>

class FuzzedEffect {
public:
    // A new effect from the plug-in's main; the plug-in is loaded on first use.
    FuzzedEffect();
    FuzzedEffect(const FuzzedEffect&) = delete;
    FuzzedEffect& operator=(const FuzzedEffect&) = delete;

    // Loads the plug-in; call from LLVMFuzzerInitialize, so its coverage counts from the
    // first input.
    static void loadPlugin();

    int32_t dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer, float opt) {
        return effect->dispatch(opcode, index, value, pointer, opt);
    }
    void start();
    // Runs frames (at most maxFrames) of a fixed signal through the effect and stops the
    // process when an output is not finite: that is a fault, whatever the input was.
    void processAndCheck(int frames, bool replacing);
    PluginDescriptor* descriptor() const { return effect->descriptor(); }

    static constexpr int maxFrames = 256;

private:
    // Closed with opcode 1 when this goes.
    std::unique_ptr<HostedEffect> effect;
};
