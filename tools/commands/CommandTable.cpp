// The list of subcommands; add a command by defining its HostCommand in its own file and
// naming it here.
#include "tools/commands/HostCommand.h"

extern const HostCommand renderCommand;
extern const HostCommand programsCommand;
extern const HostCommand paramsCommand;
extern const HostCommand irCommand;
extern const HostCommand demoCommand;
extern const HostCommand validateCommand;
extern const HostCommand editorCommand;
extern const HostCommand playCommand;

const std::vector<const HostCommand*>& hostCommands() {
    static const std::vector<const HostCommand*> commands = {
        &renderCommand, &programsCommand, &paramsCommand, &irCommand,
        &demoCommand,   &validateCommand, &editorCommand, &playCommand,
    };
    return commands;
}
