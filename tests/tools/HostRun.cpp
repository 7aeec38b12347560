/*
 * Launches the host program for the tests, either to completion through a shell or in the
 * background by fork and exec. The blocking runners send output to temporary files, turn the wait
 * status into one exit code, then read the files back and delete them. The fixture's scratch
 * folder is made in SetUp, before a test builds paths in it, and removed with its contents in
 * TearDown.
 */
#include "HostRun.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

// Inside single quotes the shell treats only the quote itself as special, so a'b becomes 'a'\''b'.
// An empty string becomes '' and still counts as an argument.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

std::string shellQuoted(const std::string& s) { return quoted(s); }

HostResult runShell(const std::string& commandLine) {
    char errName[] = "/tmp/lrm-host-err-XXXXXX";
    close(mkstemp(errName));
    // The braces make the redirection cover the whole command line, pipes included. Standard
    // output is not captured, so out stays empty.
    std::string command =
        "HOST=" + quoted(HOST_PROGRAM) + "; { " + commandLine + "; } 2>" + quoted(errName);
    int status = std::system(command.c_str());
    HostResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.err = readBytes(errName);
    unlink(errName);
    return r;
}

pid_t startHost(const std::vector<std::string>& arguments, const std::string& errFile) {
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(HOST_PROGRAM));
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) dup2(fd, 2);
        execv(HOST_PROGRAM, argv.data());
        // Reached only if execv fails. _exit keeps the forked copy from running the test process's
        // exit handlers or flushing its buffers.
        _exit(127);
    }
    return pid;
}

HostResult runHost(const std::vector<std::string>& arguments, const std::string& shellPrefix) {
    char outName[] = "/tmp/lrm-host-out-XXXXXX";
    char errName[] = "/tmp/lrm-host-err-XXXXXX";
    close(mkstemp(outName));
    close(mkstemp(errName));
    // With exec the host replaces the shell, so limits and ignored signals set by the prefix carry
    // over, and a fatal signal shows in the status: 15 becomes 143.
    std::string command = shellPrefix + " exec " + quoted(HOST_PROGRAM);
    for (const auto& a : arguments) command += " " + quoted(a);
    command += " >" + quoted(outName) + " 2>" + quoted(errName) + " </dev/null";
    int status = std::system(command.c_str());
    HostResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = readBytes(outName);
    r.err = readBytes(errName);
    unlink(outName);
    unlink(errName);
    return r;
}

void HostProgramTest::SetUp() {
    char name[] = "/tmp/lrm-host-test-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = name;
}

void HostProgramTest::TearDown() { std::filesystem::remove_all(folder); }

std::vector<std::string> HostProgramTest::listing() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // Directory iteration has no defined order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

bool exists(const std::string& path) { return std::filesystem::exists(path); }
