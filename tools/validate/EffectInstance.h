// One effect of the plug-in as the validator drives it: the host library's effect, with every
// fault of the binary interface reported as a CheckFailure.
#pragma once

#include "hostkit/HostedEffect.h"
#include "hostkit/PluginLibrary.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class EffectInstance : public HostedEffect {
public:
    // [any] Calls main; throws CheckFailure when it answers null or a record that is
    // not a usable descriptor.
    explicit EffectInstance(const std::shared_ptr<PluginLibrary>& library);

    // A copy of the chunk the effect hands out; throws CheckFailure for a size without data.
    std::vector<uint8_t> saveChunk(bool oneProgram);
};

// [main] The plug-in library at path; throws CheckFailure when it cannot be opened or
// has no main.
std::shared_ptr<PluginLibrary> openPluginLibrary(const std::string& path);
