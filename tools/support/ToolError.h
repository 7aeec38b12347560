// The one way a command fails: a one-line message and the exit code the user sees.
#pragma once

#include <stdexcept>
#include <string>

// Exit codes follow the common audio-tool habit: 1 for the command line, 2 for processing.
constexpr int exitSuccess = 0;
constexpr int exitUsage = 1;
constexpr int exitProcessing = 2;

class ToolError : public std::runtime_error {
public:
    ToolError(int exitCode, const std::string& message)
        : std::runtime_error(message),
          exitCode_(exitCode) {}
    int exitCode() const { return exitCode_; }

private:
    int exitCode_;
};

// Shorthands for the two kinds of failure.
inline ToolError usageError(const std::string& message) { return ToolError(exitUsage, message); }
inline ToolError processingError(const std::string& message) {
    return ToolError(exitProcessing, message);
}

// What the program is doing, for the one message that cannot say it itself (out of memory):
// "while rendering in.wav". Set by the commands as they go.
void setActivity(const std::string& what);
const std::string& currentActivity();
