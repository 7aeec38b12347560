/*
 * Sorts a command's arguments into positional ones and options, checked against the command's own
 * option rules. The constructor does all the parsing and throws a usage error at the first
 * mistake; the accessors then only look up what it stored. The two number parsers accept a text
 * only if all of it is a number.
 */
#include "tools/CommandLine.h"

#include "tools/ToolError.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

CommandLine::CommandLine(const HostCommand& command, const std::vector<std::string>& arguments,
                         const std::string& programPath)
    : command_(command), programPath_(programPath) {
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // A lone "-" is too short to be an option and stays positional, as does everything after
        // "--".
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
        // Splits at the first '=' only, so "--set=Wet/Dry=50-50" gives the value "Wet/Dry=50-50".
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
            hasInline = true;
        }
        // Both spellings share one key, so the repeat check below counts them together.
        if (name == "-q") name = "--quiet";
        const OptionRule* rule = nullptr;
        for (const auto& o : command.options)
            if (name == o.name) rule = &o;
        if (rule == nullptr)
            throw usageError("unknown option " + name + " for " + command.name + "; see '" +
                             command.name + " --help'");
        if (rule->valueName == nullptr) {
            if (hasInline) throw usageError("option " + name + " takes no value");
            // The empty entry records that the flag was given.
            values_[name].push_back("");
        } else if (hasInline) {
            values_[name].push_back(inlineValue);
        } else {
            if (i + 1 >= arguments.size())
                throw usageError("option " + name + " needs a value (" + rule->valueName + ")");
            // Takes the next argument whatever it looks like, so "--gain -12" works.
            values_[name].push_back(arguments[++i]);
        }
        if (!rule->repeatable && values_[name].size() > 1)
            throw usageError("option " + name + " given more than once");
    }
}

std::string CommandLine::value(const std::string& option, const std::string& fallback) const {
    auto it = values_.find(option);
    // The last value given wins. A stored list is never empty, so back() is valid.
    return it == values_.end() ? fallback : it->second.back();
}

std::vector<std::string> CommandLine::values(const std::string& option) const {
    auto it = values_.find(option);
    return it == values_.end() ? std::vector<std::string>{} : it->second;
}

void CommandLine::expectPositional(size_t least, size_t most) const {
    if (positional_.size() < least || positional_.size() > most)
        throw usageError(std::string("usage: ") + command_.synopsis);
}

long parseInteger(const std::string& text, const std::string& what) {
    // strtol sets errno on overflow but does not clear it on success, so an old error would reject
    // a good number.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0)
        throw usageError(what + " must be a whole number, not '" + text + "'");
    return v;
}

double parseNumber(const std::string& text, const std::string& what) {
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // strtod also reads "inf" and "nan", which isfinite turns away; ERANGE catches "1e999".
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v))
        throw usageError(what + " must be a number, not '" + text + "'");
    return v;
}
