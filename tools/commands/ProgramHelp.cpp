/*
 * Turns the command table from hostCommands() into help text and finds commands in it by name.
 * Both print functions write to whatever stream the caller passes. The exit codes and general
 * options are fixed lists handed out by reference, so other users of the lists see the same
 * wording as the printed help.
 */
#include "tools/commands/ProgramHelp.h"

#include "tools/commands/HostCommand.h"
#include "tools/render/EffectSetup.h"

#include <cstring>
#include <string>

const char* const programName = "lirandomere-host";
const char* const programPurpose = "Runs the Lirandomere reverb plug-in on sound files, offline.";

const std::vector<ExitCodeText>& exitCodeTexts() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const std::vector<ExitCodeText> codes = {
        {"0", "success"},
        {"1", "a problem with the command line"},
        {"2", "an error while processing"},
        {"128 + n", "after signal n"},
    };
    return codes;
}

const std::vector<GeneralOption>& generalOptions() {
    static const std::vector<GeneralOption> options = {
        {"--help, -h", "explain the command (before a command: list the commands)"},
        {"--version", "print the program's name and version (before a command only)"},
        {"--", "end the options, for file names that begin with '-'"},
    };
    return options;
}

const HostCommand* findCommand(const std::string& name) {
    // The match is exact, case included; with two commands of one name the first would win.
    for (const HostCommand* c : hostCommands())
        if (name == c->name) return c;
    return nullptr;
}

void printProgramHelp(std::FILE* to) {
    std::fprintf(to, "usage: %s COMMAND [options]\n%s\n\nCommands:\n", programName, programPurpose);
    for (const HostCommand* c : hostCommands())
        std::fprintf(to, "  %-10s %s\n", c->name, c->summary);
    std::fprintf(to,
                 "\n'%s COMMAND --help' explains a command; '%s --version' prints the version.\n",
                 programName, programName);
    std::string codes = "Exit codes:";
    const std::vector<ExitCodeText>& list = exitCodeTexts();
    for (size_t i = 0; i < list.size(); ++i)
        codes += std::string(i == 0 ? " " : ", ") + list[i].code + " " + list[i].meaning;
    // Wrapped at the last space before 80 columns.
    while (codes.size() > 80) {
        // The text here has 109 characters, so the cut falls at the space at index 74, after "an
        // error while", and 34 characters remain. The loop advances only past a space, so no word
        // may outgrow a line.
        const size_t space = codes.rfind(' ', 80);
        std::fprintf(to, "%s\n", codes.substr(0, space).c_str());
        codes = codes.substr(space + 1);
    }
    std::fprintf(to, "%s.\n", codes.c_str());
}

bool takesEffectOptions(const HostCommand& command) {
    for (const OptionRule& o : command.options)
        if (std::strcmp(o.name, "--set") == 0) return true;
    return false;
}

void printCommandHelp(std::FILE* to, const HostCommand& c) {
    std::fprintf(to, "usage: %s %s\n%s\n\n%s", programName, c.synopsis, c.summary, c.details);
    // Follows the details directly, so those must end with a newline.
    if (takesEffectOptions(c)) std::fprintf(to, "%s", effectOptionsHelp);
}
