// A stand-in effect that passes its input through, so the library can be loaded and driven
// before the reverb exists.
#pragma once

#include "host/ExtendedEffect.h"

class MinimalEffect : public ExtendedEffect {
public:
    // [ui, no lock]
    explicit MinimalEffect(HostCallback hostCallback);
    // [audio, no lock] Adds each input channel to the output channel of the same number.
    void processAdd(float** inputs, float** outputs, int32_t frameCount) override;
};
