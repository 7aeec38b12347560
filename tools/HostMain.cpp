// lirandomere-host: renders audio through the plug-in from the command line.
#include "tools/commands/CommandLine.h"
#include "tools/render/EffectSetup.h"
#include "tools/commands/HostCommand.h"
#include "tools/support/SignalCleanup.h"
#include "tools/commands/Suggestion.h"
#include "tools/support/ToolError.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#ifndef LRM_VERSION
#define LRM_VERSION "0"
#endif

namespace {

constexpr const char* programName = "lirandomere-host";

void printProgramHelp(std::FILE* to) {
    std::fprintf(to,
                 "usage: %s COMMAND [options]\n"
                 "Runs the Lirandomere reverb plug-in on sound files, offline.\n\n"
                 "Commands:\n",
                 programName);
    for (const HostCommand* c : hostCommands())
        std::fprintf(to, "  %-10s %s\n", c->name, c->summary);
    std::fprintf(to,
                 "\n'%s COMMAND --help' explains a command; '%s --version' prints the version.\n"
                 "Exit codes: 0 success, 1 a problem with the command line, 2 an error while\n"
                 "processing.\n",
                 programName, programName);
}

void printCommandHelp(const HostCommand& c) {
    std::printf("usage: %s %s\n%s\n\n%s", programName, c.synopsis, c.summary, c.details);
    bool shared = false;
    for (const OptionRule& o : c.options)
        if (std::strcmp(o.name, "--set") == 0) shared = true;
    if (shared) std::printf("%s", effectOptionsHelp);
}

const HostCommand* findCommand(const std::string& name) {
    for (const HostCommand* c : hostCommands())
        if (name == c->name) return c;
    return nullptr;
}

int runMain(int argc, char** argv) {
    if (argc < 2) {
        printProgramHelp(stderr);
        return exitUsage;
    }
    std::string first = argv[1];
    if (first == "--help" || first == "-h" || first == "help") {
        printProgramHelp(stdout);
        return exitSuccess;
    }
    if (first == "--version") {
        std::printf("%s %s\n", programName, LRM_VERSION);
        return exitSuccess;
    }
    const HostCommand* command = findCommand(first);
    if (command == nullptr) {
        std::string names;
        std::vector<std::string> list;
        for (const HostCommand* c : hostCommands()) {
            names += std::string(names.empty() ? "" : ", ") + c->name;
            list.push_back(c->name);
        }
        throw usageError("unknown command '" + first + "'" + didYouMean(first, list) +
                         "; commands are: " + names);
    }
    std::vector<std::string> arguments(argv + 2, argv + argc);
    for (const std::string& a : arguments) {
        if (a == "--") break;
        if (a == "--help" || a == "-h") {
            printCommandHelp(*command);
            return exitSuccess;
        }
    }
    CommandLine line(*command, arguments, argv[0]);
    return command->run(line);
}

}  // namespace

int main(int argc, char** argv) {
    installSignalCleanup();
    try {
        return runMain(argc, argv);
    } catch (const ToolError& e) {
        std::fprintf(stderr, "%s: %s\n", programName, e.what());
        return e.exitCode();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory %s\n", programName, currentActivity().c_str());
        return exitProcessing;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", programName, e.what());
        return exitProcessing;
    }
}
