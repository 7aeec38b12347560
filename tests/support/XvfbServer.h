// A private X server for one test: Xvfb started on a display number it picks itself, waited
// for (bounded), and stopped by its own process id when the test ends. Programs the test runs
// against it (xdotool) are bounded in time as well.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class XvfbServer {
public:
    // Starts the server with one screen of the depth (bits a pixel: 8, 16, 24); ok() tells
    // whether it came up.
    explicit XvfbServer(int width = 1024, int height = 768, int depth = 24);
    // Stops the server: a polite signal, then a hard one if it lingers.
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool ok() const { return !name_.empty(); }
    const std::string& error() const { return error_; }
    // ":N", what DISPLAY names.
    const std::string& name() const { return name_; }
    // Stops the server now, as when a display goes away under its clients; the test's own
    // connections to it must be closed first (Xlib ends a process whose server is gone).
    void stop();

    // Runs argv (looked up on PATH) with DISPLAY naming this server; the exit code, or -1
    // when it could not start, died from a signal or ran past timeoutMs (it is killed then).
    int run(const std::vector<std::string>& argv, int timeoutMs = 10000) const;

private:
    pid_t pid_ = -1;
    std::string name_;
    std::string error_;
};

struct ProgramRun {
    int exitCode = -1;  // -1: could not start, died from a signal or ran too long (killed)
    std::string err;    // what it wrote to standard error
};
// Runs argv (looked up on PATH) with DISPLAY naming display (unset when empty), standard input
// empty, for at most timeoutMs.
ProgramRun runWithDisplay(const std::vector<std::string>& argv, const std::string& display,
                          int timeoutMs);

// Waits for a child by pid for at most timeoutMs; kills it past that. The exit status as
// waitpid gives it, or -1 when it had to be killed.
int waitBounded(pid_t pid, int timeoutMs);
