// The arguments of one command, checked against the options it accepts.
#pragma once

#include "tools/commands/HostCommand.h"

#include <map>
#include <string>
#include <vector>

class CommandLine {
public:
    // Throws ToolError (command line) for an unknown option or one without its value.
    CommandLine(const HostCommand& command, const std::vector<std::string>& arguments,
                const std::string& programPath);

    const HostCommand& command() const { return command_; }
    const std::vector<std::string>& positional() const { return positional_; }
    const std::string& programPath() const { return programPath_; }

    bool has(const std::string& option) const { return values_.count(option) != 0; }
    // The last value given for an option, or fallback.
    std::string value(const std::string& option, const std::string& fallback = {}) const;
    // Every value of a repeatable option, in order.
    std::vector<std::string> values(const std::string& option) const;

    // Checks the positional count; throws ToolError with the synopsis otherwise.
    void expectPositional(size_t least, size_t most) const;

private:
    const HostCommand& command_;
    std::string programPath_;
    std::vector<std::string> positional_;
    std::map<std::string, std::vector<std::string>> values_;
};

// Parses a whole decimal number or throws ToolError naming what it was for.
long parseInteger(const std::string& text, const std::string& what);
// Parses a finite decimal number or throws ToolError naming what it was for.
double parseNumber(const std::string& text, const std::string& what);
