/*
 * Splits a command's arguments into positional words and option values, and turns option text into
 * numbers. The constructor does all the parsing and checks each option against the command's
 * rules, throwing a usage error at the first that does not fit. Afterwards the object is only
 * read: values_ is keyed by the long option name, which lookups must use. The number parsers stand
 * apart and work on text a command has looked up.
 */
#include "tools/commands/CommandLine.h"

#include "tools/commands/Suggestion.h"
#include "tools/support/ToolError.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

CommandLine::CommandLine(const HostCommand& command, const std::vector<std::string>& arguments,
                         const std::string& programPath)
    : command_(command),
      programPath_(programPath) {
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // A lone "-" is too short to be an option and stays positional, so a command can take it
        // as a path.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional_.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg;
        std::string inlineValue;
        bool hasInline = false;
        auto eq = arg.find('=');
        // Only the first '=' splits: --set=Mix=0.5 gives the name --set and the value Mix=0.5.
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
            hasInline = true;
        }
        if (name == "-q") name = "--quiet";
        // Every command is quiet on request.
        static const OptionRule quiet{"--quiet", nullptr, false};
        const OptionRule* rule = name == "--quiet" ? &quiet : nullptr;
        std::vector<std::string> names;
        for (const auto& o : command.options) {
            if (name == o.name) rule = &o;
            names.push_back(o.name);
        }
        if (rule == nullptr)
            throw usageError("unknown option " + name + " for " + command.name +
                             didYouMean(name, names) + "; see '" + command.name + " --help'");
        // The next argument is never taken here, so a bare option leaves a following file name
        // positional and records an empty value.
        if (rule->optionalValue) {
            values_[name].push_back(hasInline ? inlineValue : "");
        } else if (rule->valueName == nullptr) {
            if (hasInline) throw usageError("option " + name + " takes no value");
            values_[name].push_back("");
        } else if (hasInline) {
            values_[name].push_back(inlineValue);
        } else {
            if (i + 1 >= arguments.size())
                throw usageError("option " + name + " needs a value (" + rule->valueName + ")");
            // Whatever comes next is the value, even if it starts with '-'; advancing i keeps the
            // loop from reading it again.
            values_[name].push_back(arguments[++i]);
        }
        if (!rule->repeatable && values_[name].size() > 1)
            throw usageError("option " + name + " given more than once");
    }
}

std::string CommandLine::value(const std::string& option, const std::string& fallback) const {
    auto it = values_.find(option);
    // An entry is created together with its first value, so back() has an element to return.
    return it == values_.end() ? fallback : it->second.back();
}

std::vector<std::string> CommandLine::values(const std::string& option) const {
    auto it = values_.find(option);
    return it == values_.end() ? std::vector<std::string>{} : it->second;
}

void CommandLine::expectPositional(size_t least, size_t most) const {
    if (positional_.size() > most)
        throw usageError("unexpected argument '" + positional_[most] +
                         "'; usage: " + command_.synopsis);
    if (positional_.size() < least) throw usageError(std::string("usage: ") + command_.synopsis);
}

long parseInteger(const std::string& text, const std::string& what) {
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // "12x" stops at the x and "abc" at its start. Empty text would pass the end test, so it is
    // checked by itself; errno, cleared above, reports overflow.
    if (text.empty() || *end != '\0' || errno != 0)
        throw usageError(what + " must be a whole number, not '" + text + "'");
    return v;
}

double parseNumber(const std::string& text, const std::string& what) {
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // strtod also reads hexadecimal ("0x10"), which no one means as seconds or decibels.
    const bool hexadecimal = text.find_first_of("xX") != std::string::npos;
    // strtod accepts "inf" and "nan" as numbers; isfinite turns them away.
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v) || hexadecimal)
        throw usageError(what + " must be a number, not '" + text + "'");
    return v;
}
