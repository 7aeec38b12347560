// programs and params: what the plug-in reports about its bank and its parameters.
#include "tools/commands/CommandLine.h"
#include "tools/commands/EditorBounds.h"
#include "tools/render/EffectSetup.h"
#include "tools/commands/HostCommand.h"
#include "hostkit/HostedEffect.h"
#include "tools/support/NumberText.h"
#include "tools/support/ToolError.h"

#include <cstdio>

namespace {

// An empty bank prints nothing and still counts as success; a plug-in that fails to load leaves
// this function by exception.
int runPrograms(const CommandLine& line) {
    line.expectPositional(0, 0);
    std::unique_ptr<HostedEffect> host = loadPlugin(line);
    // Quiet, the command only says by its exit code whether the plug-in loads.
    if (line.has("--quiet")) return exitSuccess;
    for (int i = 0; i < host->programCount(); ++i)
        std::printf("%2d  %s\n", i, host->programNameAt(i).c_str());
    return exitSuccess;
}

int runParams(const CommandLine& line) {
    line.expectPositional(0, 0);
    // The listing goes to standard output, so "-" is passed where ir and editor pass their output
    // path. The check runs before the plug-in is loaded.
    checkEffectOutputs(line, "-");
    std::unique_ptr<HostedEffect> host = loadPlugin(line);
    // Options are applied before anything is printed, so the listing shows their result and a
    // rejected option leaves no partial listing.
    applyEffectOptions(*host, line);
    // Quiet, the command only checks (and saves) what the options make.
    if (line.has("--quiet")) return exitSuccess;
    std::printf("program %d: %s\n", host->currentProgram(),
                host->programNameAt(host->currentProgram()).c_str());
    int width = 0, height = 0;
    // The size is printed only on true: a false answer may leave both numbers at zero or hold an
    // empty rectangle's sides.
    if (readEditorSize(*host, width, height))
        std::printf("editor: %d x %d panel\n", width, height);
    else
        std::printf("editor: none\n");
    for (int i = 0; i < host->parameterCount(); ++i) {
        // The unit decides its own separator, so a parameter without one ends its line right after
        // the value text.
        std::string unit = host->parameterUnit(i);
        std::printf("%2d  %-12s %s  %s%s%s\n", i, host->parameterName(i).c_str(),
                    fixedText(host->parameterValue(i), 6).c_str(), host->parameterText(i).c_str(),
                    unit.empty() ? "" : " ", unit.c_str());
    }
    return exitSuccess;
}

}  // namespace

extern const HostCommand programsCommand;
const HostCommand programsCommand{
    "programs",
    "list the plug-in's programs with their indices",
    "programs [--plugin PATH]",
    "Prints each program's index and name as the plug-in reports them.\n"
    "\n"
    "  --plugin PATH          plug-in to load (default: lirandomere.so beside this program,\n"
    "                         else the installed one)\n"
    "  --quiet, -q            print nothing: the exit code says whether the plug-in loads\n",
    {{"--plugin", "PATH", false}},
    runPrograms,
};

extern const HostCommand paramsCommand;
// effectOptions() runs while globals are being initialized, before main. The order between source
// files is not fixed then, so it must not depend on another file's global that is itself set up at
// run time.
const HostCommand paramsCommand{
    "params",
    "list each parameter's name, normalized value, value text and unit",
    "params [--program NAME|INDEX] [--set PARAM=VALUE]... [options]",
    "Prints the current program, the editor's size (or none), then one line per parameter:\n"
    "index, name, normalized value, value text and unit, as the plug-in reports them after\n"
    "the options are applied. --set PARAM=@X sets the normalized value X itself.\n"
    "\n"
    "  --quiet, -q            print nothing: check the options (and save chunks) only\n",
    effectOptions(),
    runParams,
};
