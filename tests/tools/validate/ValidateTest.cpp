// The validate command run as a user runs it: the built plug-in passes the quick run, and
// deliberately broken plug-ins fail the check meant to catch them.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

struct ValidatorRun {
    int exitCode = -1;
    std::string out;
};

// prefix runs the host program under another program (valgrind).
ValidatorRun validate(const std::string& arguments, const std::string& prefix = "") {
    std::string command = prefix + HOST_PROGRAM + " validate " + arguments + " 2>&1";
    ValidatorRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

TEST(Validate, BuiltPluginPassesTheQuickRun) {
    ValidatorRun run = validate(std::string("--quick --seed 11 ") + PLUGIN_PATH);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(run.out.find("FAIL"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("PASS dispatcher"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("PASS editor"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n10 passed, 0 failed, 0 skipped\n"), std::string::npos) << run.out;
}

TEST(Validate, TheSameSeedGivesTheSameRun) {
    // Times differ from run to run; everything else must not.
    auto withoutTimes = [](std::string s) {
        for (size_t end; (end = s.find(" s)")) != std::string::npos;) {
            size_t start = end;
            while (start > 0 &&
                   (std::isdigit(static_cast<unsigned char>(s[start - 1])) || s[start - 1] == '.'))
                --start;
            s.erase(start, end + 2 - start);
        }
        return s;
    };
    std::string arguments = std::string("--quick --seed 5 --only processing ") + PLUGIN_PATH;
    ValidatorRun first = validate(arguments);
    ValidatorRun second = validate(arguments);
    EXPECT_EQ(withoutTimes(first.out), withoutTimes(second.out));
    EXPECT_NE(first.out.find("seed 5"), std::string::npos) << first.out;
}

struct Fault {
    const char* label;
    const char* plugin;
    const char* check;
    const char* options;
};

class BrokenPlugin : public ::testing::TestWithParam<Fault> {};

TEST_P(BrokenPlugin, FailsTheCheckThatLooksForItsFault) {
    const Fault& f = GetParam();
    ValidatorRun run = validate(std::string("--quick --seed 3 ") + f.options + " --only " +
                                f.check + " " + f.plugin);
    EXPECT_NE(run.exitCode, 0) << run.out;
    // A sanitizer build leaves crash reports to the sanitizer, which prints its own.
    EXPECT_TRUE(run.out.find(std::string("FAIL ") + f.check + ":") != std::string::npos ||
                run.out.find("Sanitizer") != std::string::npos)
        << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenPlugin,
    ::testing::Values(Fault{"NaNOutput", NAN_PLUGIN_PATH, "processing", ""},
                      Fault{"NaNAfterBadInput", NAN_PLUGIN_PATH, "bad-input", ""},
                      Fault{"AllocationInProcess", ALLOCATING_PLUGIN_PATH, "realtime", ""},
                      // The watchdog ends a run that would otherwise never finish.
                      Fault{"HangInProcess", HANGING_PLUGIN_PATH, "threads", "--time-limit 2"},
                      Fault{"CrashInProcess", CRASHING_PLUGIN_PATH, "processing", ""},
                      Fault{"EditorWithoutWindow", EDITOR_PLUGIN_PATH, "editor", ""}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.label); });

// Under valgrind the heap calls go to valgrind, not to the validator's counter: the realtime
// check measures nothing, and must say so rather than pass. An allocating plug-in shows that
// the skip is no failure either: the run still exits 0.
TEST(Validate, RealtimeCheckSkipsWhenItsCounterSeesNoAllocations) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "valgrind cannot run a sanitizer build";
#else
    // Where valgrind cannot run the host program at all (a foreign architecture), there is
    // nothing to measure.
    const std::string valgrind = "valgrind --quiet --error-exitcode=3 ";
    if (std::system((valgrind + HOST_PROGRAM + " --help >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "valgrind cannot run " << HOST_PROGRAM << " here";
    for (const char* plugin : {PLUGIN_PATH, ALLOCATING_PLUGIN_PATH}) {
        ValidatorRun run =
            validate(std::string("--quick --seed 3 --only realtime ") + plugin, valgrind);
        EXPECT_EQ(run.exitCode, 0) << plugin << "\n" << run.out;
        EXPECT_NE(run.out.find("\nSKIP realtime: not measured: "), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("PASS"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("\n0 passed, 0 failed, 1 skipped\n"), std::string::npos) << run.out;
    }
#endif
}

}  // namespace
