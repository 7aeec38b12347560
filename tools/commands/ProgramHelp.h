// The program's own help: what --help prints and what the manual page is written from, so
// the two say the same.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct HostCommand;

extern const char* const programName;     // "lirandomere-host"
extern const char* const programPurpose;  // the one line under the usage

struct ExitCodeText {
    const char* code;  // "2", or "128 + n"
    const char* meaning;
};
// Every exit code the program gives, in order.
const std::vector<ExitCodeText>& exitCodeTexts();

// The options every command takes besides its own.
struct GeneralOption {
    const char* names;  // "--help, -h"
    const char* meaning;
};
const std::vector<GeneralOption>& generalOptions();

// The command of that name, or null.
const HostCommand* findCommand(const std::string& name);

void printProgramHelp(std::FILE* to);
void printCommandHelp(std::FILE* to, const HostCommand& command);
// Whether the command takes the shared effect options (its help ends with them).
bool takesEffectOptions(const HostCommand& command);
