// The gates of both channels in stereo, where both hear the same level |left| + |right|:
// their envelopes run side by side in two double lanes, and the per-channel decisions
// (open, close, ramp) are taken only on the samples where one of them can change
// something. The same numbers as ChannelGate::step on each gate.
#pragma once

#include <cstdint>

#include "engine/ChannelGate.h"

class GatePair {
public:
    // [audio thread; caller holds the effect's lock] frames samples of both gates. True when a
    // gain may have moved: then gains[c][j] holds gate c's gain after frame j. False when
    // both stayed as they were over the whole run: nothing is written, each gate's gain
    // field holds the gain of every frame.
    static bool run(ChannelGate (&gates)[2], const float* left, const float* right,
                    float* const gains[2], int32_t frames);
    // [audio thread; caller holds the effect's lock] run() in AVX2's encoding.
    static bool runAvx2(ChannelGate (&gates)[2], const float* left, const float* right,
                        float* const gains[2], int32_t frames);
};
