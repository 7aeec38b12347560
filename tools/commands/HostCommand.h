// One subcommand of lirandomere-host. A new command is one source file defining its
// HostCommand and one line in CommandTable.cpp.
#pragma once

#include <string>
#include <vector>

class CommandLine;

struct OptionRule {
    const char* name;       // "--tail"
    const char* valueName;  // "SECONDS", or nullptr for a plain switch
    bool repeatable;
    // The value may be left out; given, it is written --name=VALUE.
    bool optionalValue = false;
};

struct HostCommand {
    const char* name;
    const char* summary;   // one line for the program's help
    const char* synopsis;  // "render IN OUT [options]"
    const char* details;   // the rest of the command's help, options explained
    std::vector<OptionRule> options;
    // [main] Runs the command; answers the exit code or throws ToolError.
    int (*run)(const CommandLine& line);
};

// Every command, in the order the help lists them.
const std::vector<const HostCommand*>& hostCommands();
