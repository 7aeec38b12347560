// The rendering options shared by render and ir: tail, block size, output mode.
#pragma once

#include "tools/commands/HostCommand.h"

#include <vector>

class CommandLine;

struct RenderSettings {
    double tailSeconds = 0.0;  // meaningful only when --tail was given
    int blockFrames = 512;
    bool replacing = true;
};

std::vector<OptionRule> renderSettingOptions();
// Throws ToolError (command line) for values out of range or not numbers.
RenderSettings readRenderSettings(const CommandLine& line);
