// Runs the host program as a user would and keeps what it said, in a scratch folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <string>
#include <vector>

struct HostResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs lirandomere-host with arguments; shellPrefix (e.g. "ulimit -f 8;") runs before it.
HostResult runHost(const std::vector<std::string>& arguments, const std::string& shellPrefix = {});

// A fresh scratch folder per test, removed afterwards.
class HostProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string path(const std::string& name) const { return folder + "/" + name; }
    // The files in the scratch folder, hidden ones included, sorted.
    std::vector<std::string> listing() const;

    std::string folder;
};

std::string readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);
bool exists(const std::string& path);

// Runs a shell command line (the host program is $HOST in it) and keeps its exit code and
// error output; for pipes into and out of the program.
HostResult runShell(const std::string& commandLine);
// Starts lirandomere-host without waiting; answers its process id.
pid_t startHost(const std::vector<std::string>& arguments, const std::string& errFile);
// The quoted form of s for a shell command line.
std::string shellQuoted(const std::string& s);
