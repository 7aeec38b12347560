// Runs the checks against one plug-in and prints one line per check.
#pragma once

#include <cstdint>
#include <string>

struct ValidatorOptions {
    std::string pluginPath;
    uint64_t seed = 0;
    std::string only;  // empty: every check
    bool quick = false;
    double timeLimitSeconds = 120.0;  // per check; past it the check fails as hung
    bool quiet = false;  // print only failures (with the seed that replays them) and their count
};

// [main] Answers true when every check that ran passed. A check that crashes the
// process or outlives its time limit prints its FAIL line and ends the process with
// exitProcessing. Throws ToolError (command line) for an unknown check name.
bool runValidator(const ValidatorOptions& options);

// [any] Prints the running check's FAIL line with the reason and ends the process at
// once: for a check whose threads hang and cannot be joined.
[[noreturn]] void abandonRun(const std::string& reason);

// Names of the checks, comma-separated, for help and messages.
std::string validatorCheckNames();
