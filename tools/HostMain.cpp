// lirandomere-host: renders audio through the plug-in from the command line.
#include "tools/audiofile/OutputFile.h"
#include "tools/commands/CommandLine.h"
#include "tools/commands/HostCommand.h"
#include "tools/commands/ProgramHelp.h"
#include "tools/manual/ManualPage.h"
#include "tools/support/SignalCleanup.h"
#include "tools/commands/Suggestion.h"
#include "tools/support/ToolError.h"

#include <cerrno>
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

// Settles help and version requests before any command is looked up, then finds the command,
// parses its arguments and runs it. Wrong usage after that point leaves as an exception, so main
// does the printing and the clean-up.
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
    // Not for users: the build writes the manual page with it, from the tables --help prints.
    if (first == "--write-manual-page" && argc == 4) {
        // The test for argc == 4 demands exactly two operands; with any other number the word
        // falls through and is reported as an unknown command.
        writeManualPage(argv[2], LRM_VERSION, argv[3]);
        return exitSuccess;
    }
    const HostCommand* command = findCommand(first);
    if (command == nullptr) {
        std::string names;
        std::vector<std::string> list;
        // The names are gathered twice: as one comma-separated string for the message, and as a
        // list for didYouMean to compare with.
        for (const HostCommand* c : hostCommands()) {
            names += std::string(names.empty() ? "" : ", ") + c->name;
            list.push_back(c->name);
        }
        throw usageError("unknown command '" + first + "'" + didYouMean(first, list) +
                         "; commands are: " + names);
    }
    std::vector<std::string> arguments(argv + 2, argv + argc);
    // Help is looked for before CommandLine parses anything, so it is printed even when the other
    // arguments are wrong. The scan stops at "--", so a file named -h can still be given after it.
    for (const std::string& a : arguments) {
        if (a == "--") break;
        if (a == "--help" || a == "-h") {
            printCommandHelp(stdout, *command);
            return exitSuccess;
        }
    }
    CommandLine line(*command, arguments, argv[0]);
    int code = command->run(line);
    if (code != exitSuccess) return code;
    // The printed lines are outputs too: a full disk behind standard output is a failure.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)
        throw processingError(std::string("cannot write standard output: ") + std::strerror(errno));
    // This stays the last step: an error thrown earlier, even by the flush above, reaches main
    // while the outputs can still be discarded.
    commitFinishedOutputs();
    return exitSuccess;
}

// A command that fails leaves none of its new outputs.
int failed(int code) {
    discardFinishedOutputs();
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    installSignalCleanup();
    try {
        int code = runMain(argc, argv);
        return code == exitSuccess ? code : failed(code);
    } catch (const ToolError& e) {
        std::fprintf(stderr, "%s: %s\n", programName, e.what());
        return failed(e.exitCode());
    } catch (const std::bad_alloc&) {
        // Handlers are tried in order, so bad_alloc must stand before std::exception, its base
        // class, or this message would never be printed.
        std::fprintf(stderr, "%s: out of memory %s\n", programName, currentActivity().c_str());
        return failed(exitProcessing);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", programName, e.what());
        return failed(exitProcessing);
    }
}
