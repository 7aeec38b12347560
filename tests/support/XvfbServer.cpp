/*
 * Runs Xvfb as a child process, learns its display number through a pipe, and runs other programs
 * with DISPLAY pointing at it. The constructor sets name_ only once a usable number has arrived,
 * and run() refuses to work without it. Server and programs alike are reaped through waitBounded,
 * so a hung child cannot block a test for good.
 */
#include "tests/support/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace {
constexpr int startTimeoutMs = 15000;
constexpr int stopTimeoutMs = 5000;

// The result borrows the strings' own storage, so they must stay alive and unchanged until exec.
// The closing null is how exec finds the end.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}
}  // namespace

// Polls every 5 ms instead of blocking. The status is returned undecoded: an exit code of 3 comes
// back as 768.
int waitBounded(pid_t pid, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        if (r < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be ignored, so this blocking wait ends and leaves no zombie.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

XvfbServer::XvfbServer(int width, int height, int depth) {
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = "no pipe";
        return;
    }
    std::vector<std::string> args = {"Xvfb",
                                     "-displayfd",
                                     std::to_string(fds[1]),
                                     "-screen",
                                     "0",
                                     std::to_string(width) + "x" + std::to_string(height) + "x" +
                                         std::to_string(depth),
                                     "-nolisten",
                                     "tcp",
                                     "-noreset"};
    std::vector<char*> argv = pointers(args);
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    // With this copy of the write end open, a server that dies early would give no end of file,
    // and the loop below would sit out its full timeout.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        error_ = "cannot fork";
        return;
    }
    // The server writes its display number once it accepts clients.
    std::string number;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(startTimeoutMs);
    // The number may arrive in pieces, so reading goes on until the newline; the deadline is
    // fixed, so pieces do not extend it.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
        char buffer[32];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<size_t>(n));
        if (number.find('\n') != std::string::npos) break;
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        error_ = "Xvfb did not start (is it installed?)";
        kill(pid_, SIGTERM);
        waitBounded(pid_, stopTimeoutMs);
        pid_ = -1;
        return;
    }
    name_ = ":" + number;
}

XvfbServer::~XvfbServer() { stop(); }

void XvfbServer::stop() {
    // After a stop pid_ is -1, and kill(-1) would signal every process the user may signal. This
    // also lets the destructor follow an explicit stop().
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitBounded(pid_, stopTimeoutMs);
    pid_ = -1;
}

int XvfbServer::run(const std::vector<std::string>& argv, int timeoutMs) const {
    if (!ok()) return -1;
    return runWithDisplay(argv, name_, timeoutMs).exitCode;
}

ProgramRun runWithDisplay(const std::vector<std::string>& argv, const std::string& display,
                          int timeoutMs) {
    ProgramRun result;
    if (argv.empty()) return result;
    std::vector<std::string> args = argv;
    std::vector<char*> argp = pointers(args);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    std::vector<char*> envp = pointers(env);
    // A file, unlike a pipe, never fills up and stalls the child while the parent is only waiting.
    char errName[] = "/tmp/lrm-run-err-XXXXXX";
    const int errFd = mkstemp(errName);
    if (errFd < 0) return result;
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_RDONLY);
        if (null >= 0) dup2(null, STDIN_FILENO);
        dup2(errFd, STDERR_FILENO);
        execvpe(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    if (child > 0) {
        const int status = waitBounded(child, timeoutMs);
        // Status 768 gives 3; a signal or a timeout gives -1; a failed exec shows as 127.
        result.exitCode = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The child shares this file offset and its writes moved it to the end, so reading needs a
    // rewind.
    lseek(errFd, 0, SEEK_SET);
    char buffer[4096];
    for (ssize_t n; (n = read(errFd, buffer, sizeof buffer)) > 0;)
        result.err.append(buffer, static_cast<size_t>(n));
    close(errFd);
    unlink(errName);
    return result;
}
