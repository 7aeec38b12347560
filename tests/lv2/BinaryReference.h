// The binary plug-in, loaded and driven by the project's host library: what the LV2 bundle's
// renders are held to.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "hostkit/HostedEffect.h"

class BinaryReference {
public:
    BinaryReference();
    std::unique_ptr<HostedEffect> host;

    // Starts, renders in and tailOf(rate) frames of silence, stops.
    std::vector<float> render(const std::vector<float>& in, int channels, double rate,
                              int blockFrames);
    // The same, loading the program image (one program's chunk) once loadFrame frames are out.
    std::vector<float> renderLoadingAt(const std::vector<float>& in, int channels, double rate,
                                       size_t loadFrame, const std::vector<uint8_t>& image);
};
