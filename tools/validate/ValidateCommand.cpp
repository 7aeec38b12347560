// validate: loads a plug-in as any host does and puts it through the reliability checks.
#include "tools/commands/CommandLine.h"
#include "tools/render/EffectSetup.h"
#include "tools/commands/HostCommand.h"
#include "tools/support/ToolError.h"
#include "tools/validate/Validator.h"

#include <random>

namespace {

// Turns the command line into ValidatorOptions and hands them to runValidator; bad usage leaves as
// a thrown error before any plug-in is loaded.
int runValidate(const CommandLine& line) {
    line.expectPositional(0, 1);
    ValidatorOptions options;
    // A path given as the positional argument wins over the one pluginPath finds.
    options.pluginPath = line.positional().empty() ? pluginPath(line) : line.positional()[0];
    if (line.has("--seed")) {
        // Read as a signed number so that -1 can be refused; cast straight to uint64_t it would
        // become 18446744073709551615.
        long seed = parseInteger(line.value("--seed"), "--seed");
        if (seed < 0) throw usageError("--seed must not be negative");
        options.seed = static_cast<uint64_t>(seed);
    } else {
        // random_device yields an unsigned int, so a drawn seed also fits the long that --seed is
        // read into and can be typed back to replay the run.
        options.seed = std::random_device{}();
    }
    options.only = line.value("--only");
    options.quick = line.has("--quick");
    options.quiet = line.has("--quiet");
    if (line.has("--time-limit")) {
        options.timeLimitSeconds = parseNumber(line.value("--time-limit"), "--time-limit");
        if (options.timeLimitSeconds <= 0) throw usageError("--time-limit must be positive");
    }
    // False covers a plug-in that would not load as well as a failed check; skipped checks do not
    // count against the run.
    return runValidator(options) ? exitSuccess : exitProcessing;
}

}  // namespace

// A const at namespace scope is local to its file by default; this declaration gives it external
// linkage so that other files can refer to it.
extern const HostCommand validateCommand;
// The help text lists the check names by hand, so a change to validatorChecks() has to be repeated
// here.
const HostCommand validateCommand{
    "validate",
    "check that a plug-in survives what hosts do to it",
    "validate [PLUGIN.so] [--seed N] [--only CHECK] [--quick] [--time-limit SECONDS]",
    "Loads the plug-in (default: lirandomere.so beside this program, else the installed one)\n"
    "and runs each check, printing 'PASS name (details)', 'FAIL name: reason' or 'SKIP name:\n"
    "reason' (a check that cannot measure here, e.g. the heap under valgrind), then the counts.\n"
    "Exits 0 only when no check fails. Checks: open-close, programs, processing, automation,\n"
    "bad-input, state, threads, realtime, dispatcher, editor.\n\n"
    "  --seed N               replay a run: the seed is printed on the first line\n"
    "  --only CHECK           run one check\n"
    "  --quick                shorter runs with the same cases, for slow tools (valgrind)\n"
    "  --time-limit SECONDS   a check running longer fails as hung (default 120)\n"
    "  --quiet, -q            print only failures, after the line with the seed\n",
    {{"--seed", "N", false},
     {"--only", "CHECK", false},
     {"--quick", nullptr, false},
     {"--time-limit", "SECONDS", false}},
    runValidate,
};
