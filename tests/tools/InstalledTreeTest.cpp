// cmake --install of the build tree, into a scratch root as a package build does (DESTDIR): the
// layout the packages carry, and an installed host program that finds its plug-in and the
// platform library through its own place, with nothing beside it.
#include "tests/tools/HostRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

const std::string prefix = "/opt/lrm";

std::set<std::string> filesUnder(const std::string& root) {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (!entry.is_directory()) files.insert(entry.path().string().substr(root.size() + 1));
    return files;
}

}  // namespace

class InstalledTree : public HostProgramTest {
protected:
    void SetUp() override {
        HostProgramTest::SetUp();
        root = path("root");
        const HostResult r = runShell(
            "DESTDIR=" + shellQuoted(root) + " " + shellQuoted(CMAKE_COMMAND) + " --install " +
            shellQuoted(BUILD_FOLDER) + " --prefix " + prefix + " >/dev/null");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        installed = root + prefix;
    }
    HostResult runInstalled(const std::string& arguments) {
        return runShell("env -u LD_LIBRARY_PATH " +
                        shellQuoted(installed + "/" INSTALL_BINDIR "/lirandomere-host") + " " +
                        arguments + " >" + shellQuoted(path("out.txt")));
    }

    std::string root, installed;
};

TEST_F(InstalledTree, HoldsTheProgramItsPrivateLibrariesTheBundleAndThePage) {
    const std::string bundle = INSTALL_LV2DIR "/lirandomere.lv2/";
    const std::set<std::string> expected = {
        INSTALL_BINDIR "/lirandomere-host",
        INSTALL_PRIVATEDIR "/lirandomere.so",
        INSTALL_PRIVATEDIR "/libplatform.so",
        INSTALL_MANDIR "/man1/lirandomere-host.1",
        bundle + "lirandomere.so",
        bundle + "manifest.ttl",
        bundle + "lirandomere.ttl",
        bundle + "presets.ttl",
        bundle + "lirandomere_ui.so",
        bundle + "lirandomere_ui.ttl",
    };
    // Exactly these: the panel's module and its Turtle with the bundle (the manifest names
    // them, so a bundle without them fails in every host), and nothing else, tests and
    // benchmarks above all.
    EXPECT_EQ(filesUnder(installed), expected);
    EXPECT_EQ(readBytes(installed + "/" INSTALL_MANDIR "/man1/lirandomere-host.1"),
              readBytes(MANUAL_PAGE));
}

TEST_F(InstalledTree, ProgramFindsItsPlugInInThePrivateFolder) {
    const HostResult r = runInstalled("programs");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string out = readBytes(path("out.txt"));
    EXPECT_NE(out.find(" 0  "), std::string::npos) << out;
    EXPECT_NE(out.find("31  "), std::string::npos) << out;

    // Without it, the error names where it looked.
    std::filesystem::remove(installed + "/" INSTALL_PRIVATEDIR "/lirandomere.so");
    const HostResult missing = runInstalled("programs");
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find(installed + "/" INSTALL_PRIVATEDIR "/lirandomere.so"),
              std::string::npos)
        << missing.err;
}
