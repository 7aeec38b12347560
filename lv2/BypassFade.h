// The bypass: a control port designated lv2:enabled, added after every other port so that
// their indices stay, and the crossfade between the engine's output and the input it drives.
// The engine keeps running while bypassed, so switching back fades into a reverb that is
// already sounding. At either end of the fade the output is exactly the engine's or exactly
// the input; in between, a raised cosine takes the gain from one to the other.
#pragma once

#include <cstdint>

#include "lv2/ControlPorts.h"

constexpr uint32_t portEnabled = portCount;
constexpr uint32_t portCountWithBypass = portEnabled + 1;

class BypassFade {
public:
    struct PortInfo {
        const char* symbol;
        const char* name;
        const char* comment;
    };
    static const PortInfo port;

    // [any, instantiation; no lock] The fade's length for the host's rate (a rate no engine runs
    // at is taken as 44100 Hz).
    explicit BypassFade(double sampleRate);

    // [audio, or instantiation; no lock] A port value of 0 or below bypasses; anything
    // else (NaN and an unconnected port included) processes, the port's default.
    static bool enabledBy(const float* portValue) {
        return portValue == nullptr || !(*portValue <= 0.0f);
    }

    // [audio, the first run after activate; no lock] Jumps to the end of the fade for
    // enabled, without fading.
    void settle(bool enabled);
    // [audio, no allocation; no lock] True while the output is the engine's alone.
    bool fullyEnabled() const { return position == length; }

    // [audio, no allocation; no lock] Writes frames of the output from the input and
    // the engine's output, moving one step a frame towards enabled, the first on the first
    // frame: a whole fade mixes length - 1 frames. Inputs and outputs may share buffers in any
    // way (every frame's inputs are read before it is written); null inputs read as silence,
    // null outputs are skipped.
    void mix(bool enabled, const float* const* inputs, const float* const* engineOutputs,
             float* const* outputs, uint32_t frames);

private:
    float gainAt(int32_t step) const;

    int32_t length;
    int32_t position;  // 0 bypassed .. length enabled
};
