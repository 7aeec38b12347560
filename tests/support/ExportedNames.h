// The names a built module exports, as nm lists its dynamic symbols, for the tests that hold a
// module to its one entry.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Runs a command and returns its standard output.
inline std::string commandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) output += chunk;
    pclose(pipe);
    return output;
}

// The defined dynamic symbols of the module, by name; *listing gets nm's output.
inline std::vector<std::string> exportedNames(const std::string& nm, const std::string& module,
                                              std::string* listing) {
    *listing = commandOutput(nm + " -D --defined-only '" + module + "'");
    std::vector<std::string> names;
    size_t start = 0;
    while (start < listing->size()) {
        size_t end = listing->find('\n', start);
        if (end == std::string::npos) end = listing->size();
        const std::string line = listing->substr(start, end - start);
        if (!line.empty()) names.push_back(line.substr(line.find_last_of(' ') + 1));
        start = end + 1;
    }
    return names;
}
