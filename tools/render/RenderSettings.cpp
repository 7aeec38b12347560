/*
 * Turns the shared rendering options into a RenderSettings: an option left out keeps its default,
 * and one outside its limits ends in a usage error.
 */
#include "tools/render/RenderSettings.h"

#include "tools/commands/CommandLine.h"
#include "tools/support/ToolError.h"

namespace {

constexpr int defaultBlockFrames = 512;
constexpr long largestBlockFrames = 1 << 16;
constexpr double longestTailOption = 3600.0;

}  // namespace

std::vector<OptionRule> renderSettingOptions() {
    return {{"--tail", "SECONDS", false},
            {"--block", "N", false},
            {"--mode", "replace|add", false},
            {"--quiet", nullptr, false}};
}

RenderSettings readRenderSettings(const CommandLine& line) {
    RenderSettings s;
    s.blockFrames = defaultBlockFrames;
    if (line.has("--block")) {
        long n = parseInteger(line.value("--block"), "--block");
        // Checked while still a long, so a huge number cannot wrap into range when narrowed to
        // int; 65536 itself is accepted.
        if (n < 1 || n > largestBlockFrames)
            throw usageError("--block must be from 1 to " + std::to_string(largestBlockFrames));
        s.blockFrames = static_cast<int>(n);
    }
    if (line.has("--tail")) {
        s.tailSeconds = parseNumber(line.value("--tail"), "--tail");
        if (s.tailSeconds < 0.0 || s.tailSeconds > longestTailOption)
            throw usageError("--tail must be from 0 to 3600 seconds");
    }
    // A missing --mode reads as "replace", so one check covers both cases.
    std::string mode = line.value("--mode", "replace");
    if (mode != "replace" && mode != "add")
        throw usageError("--mode must be replace or add, not '" + mode + "'");
    s.replacing = mode == "replace";
    return s;
}
