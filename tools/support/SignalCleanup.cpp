#include "tools/support/SignalCleanup.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "tools/support/CrashHandler.h"

namespace {

constexpr int temporarySlots = 64;
constexpr int childSlots = 256;
constexpr size_t longestPath = 4096;

// A slot is free (0), being filled (1) or holds a path the handlers may read (2).
struct TemporarySlot {
    std::atomic<int> state{0};
    char path[longestPath];
};
TemporarySlot temporaries[temporarySlots];
std::atomic<pid_t> children[childSlots];

// Async-signal-safe: unlink only.
void removeTemporaries() {
    for (TemporarySlot& slot : temporaries)
        if (slot.state.load() == 2) unlink(slot.path);
}

extern "C" void cleanUpOnInterrupt(int signal) {
    for (auto& c : children) {
        pid_t pid = c.load();
        if (pid > 0) kill(pid, signal);
    }
    for (auto& c : children) {
        pid_t pid = c.load();
        if (pid > 0) {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    removeTemporaries();
    _exit(128 + signal);
}

extern "C" void cleanUpOnCrash(int signal) {
    removeTemporaries();
    // The handler was reset on entry: raising again ends the process as the signal would.
    raise(signal);
}

}  // namespace

void installSignalCleanup() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    // SIGPIPE too: a reader that goes away (`| head`) must not leave the files waiting for
    // the command's end.
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&action.sa_mask, s);
    action.sa_handler = cleanUpOnInterrupt;
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(s, &action, nullptr);
    installCrashHandler(cleanUpOnCrash);
}

int rememberTemporary(const std::string& path) {
    if (path.size() >= longestPath) return -1;
    for (int i = 0; i < temporarySlots; ++i) {
        int expected = 0;
        if (temporaries[i].state.compare_exchange_strong(expected, 1)) {
            std::memcpy(temporaries[i].path, path.c_str(), path.size() + 1);
            temporaries[i].state.store(2);
            return i;
        }
    }
    return -1;
}

void forgetTemporary(int slot) {
    if (slot >= 0 && slot < temporarySlots) temporaries[slot].state.store(0);
}

void rememberChild(pid_t child) {
    for (auto& c : children) {
        pid_t expected = 0;
        if (c.compare_exchange_strong(expected, child)) return;
    }
}

void forgetChild(pid_t child) {
    for (auto& c : children) {
        pid_t expected = child;
        if (c.compare_exchange_strong(expected, 0)) return;
    }
}

void forgetInheritedCleanup() {
    for (auto& c : children) c.store(0);
    for (TemporarySlot& slot : temporaries) slot.state.store(0);
}
