// Every file any command writes goes through one writer: a device or a FIFO is written in
// place and never replaced, a full device fails with its reason, an unwritable folder is
// refused, and a command that fails leaves none of its new outputs and no temporary file.
#include "HostRun.h"
#include "SoundFiles.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

constexpr int rate = 44100;
// play stays off any X server; the others never use one.
const std::string headless = "unset DISPLAY;";

class OutputSafetyTest : public HostProgramTest {
protected:
    void SetUp() override {
        HostProgramTest::SetUp();
        writeSound(path("in.wav"), testSignal(2, rate, 0.2, 7, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    }
    // A device node of the scratch folder's own where the system lets us make one (as root,
    // which CI is), so that a writer that replaced devices would replace only this one.
    std::string device(const std::string& name, unsigned minor, const std::string& fallback) {
        if (mknod(path(name).c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0) return path(name);
        return fallback;
    }
    bool isCharDevice(const std::string& p) {
        struct stat st {};
        return stat(p.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
    }
    bool anyTemporary() {
        for (const auto& name : listing())
            if (name.find(".lirandomere-") != std::string::npos) return true;
        return false;
    }
};

struct WritingCommand {
    const char* label;
    std::vector<std::string> arguments;  // OUT stands for the output under test
    const char* extension;               // of OUT where it is a name
    const char* companion;               // another new output of the same command, or nullptr
};

std::vector<WritingCommand> writingCommands() {
    return {
        {"render", {"render", "@/in.wav", "OUT", "--tail", "0.1", "-q"}, ".wav", nullptr},
        {"ir", {"ir", "OUT", "--tail", "0.2", "-q"}, ".wav", nullptr},
        {"ir --plot png",
         {"ir", "@/ir.wav", "--plot", "OUT", "--tail", "0.2", "-q"},
         ".png",
         "ir.wav"},
        {"ir --plot svg",
         {"ir", "@/ir.wav", "--plot", "OUT", "--tail", "0.2", "-q"},
         ".svg",
         "ir.wav"},
        {"editor", {"editor", "OUT", "-q"}, ".png", nullptr},
        {"render --save-program",
         {"render", "@/in.wav", "@/r.wav", "--save-program", "OUT", "--tail", "0.1", "-q"},
         ".chunk",
         "r.wav"},
        {"params --save-bank", {"params", "--save-bank", "OUT", "-q"}, ".chunk", nullptr},
        {"play --record",
         {"play", "@/in.wav", "--device", "null", "--tail", "0.1", "--record", "OUT", "-q"},
         ".wav",
         nullptr},
    };
}

std::vector<std::string> withOutput(const WritingCommand& c, const std::string& folder,
                                    const std::string& out) {
    std::vector<std::string> args;
    for (std::string a : c.arguments) {
        if (a == "OUT") a = out;
        if (!a.empty() && a[0] == '@') a = folder + a.substr(1);
        args.push_back(a);
    }
    return args;
}

std::string shellLine(const std::vector<std::string>& args) {
    std::string line = "\"$HOST\"";
    for (const auto& a : args) line += " " + shellQuoted(a);
    return line;
}

// The table: every writing command onto a regular file, a device, a FIFO, a full device, a
// link that leads to itself and a folder that cannot be written.
TEST_F(OutputSafetyTest, EveryWritingCommandOnEveryKindOfOutput) {
    const std::string nullDevice = device("null", 3, "/dev/null");
    const std::string fullDevice = device("full", 7, "/dev/full");
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0666), 0);
    std::filesystem::create_directory(path("locked"));
    for (const WritingCommand& c : writingCommands()) {
        SCOPED_TRACE(c.label);
        const std::string companion = c.companion ? path(c.companion) : std::string();
        {
            SCOPED_TRACE("regular file");
            const std::string out = path(std::string("out") + c.extension);
            writeBytes(out, "old");
            HostResult r = runHost(withOutput(c, folder, out), headless);
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_NE(readBytes(out), "old");
            EXPECT_GT(readBytes(out).size(), 16u);
            if (c.companion) {
                EXPECT_TRUE(exists(companion));
            }
            EXPECT_FALSE(anyTemporary());
            std::filesystem::remove(out);
            if (c.companion) std::filesystem::remove(companion);
        }
        {
            SCOPED_TRACE("device");
            HostResult r = runHost(withOutput(c, folder, nullDevice), headless);
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_TRUE(isCharDevice(nullDevice)) << "the device was replaced";
            EXPECT_FALSE(anyTemporary());
            if (c.companion) std::filesystem::remove(companion);
        }
        {
            SCOPED_TRACE("FIFO");
            // A reader on the other side keeps what came through; one whose FIFO is replaced
            // (and so never written) gives up rather than hold the test.
            HostResult r = runShell(headless + " timeout 30 cat " + shellQuoted(path("fifo")) +
                                    " > " + shellQuoted(path("got")) + " & " +
                                    shellLine(withOutput(c, folder, path("fifo"))) +
                                    "; code=$?; wait; exit $code");
            EXPECT_EQ(r.exitCode, 0) << r.err;
            struct stat st {};
            ASSERT_EQ(stat(path("fifo").c_str(), &st), 0);
            EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
            EXPECT_GT(readBytes(path("got")).size(), 16u);
            EXPECT_FALSE(anyTemporary());
            std::filesystem::remove(path("got"));
            if (c.companion) std::filesystem::remove(companion);
        }
        {
            SCOPED_TRACE("full device");
            const auto before = listing();
            HostResult r = runHost(withOutput(c, folder, fullDevice), headless);
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
            EXPECT_EQ(listing(), before) << "a failed command left an output behind";
        }
        {
            // Refused before anything is made or said: no "written" line, then a failure.
            SCOPED_TRACE("link loop");
            const std::string loop = path(std::string("loop") + c.extension);
            std::filesystem::create_symlink(std::string("loop") + c.extension, loop);
            const auto before = listing();
            HostResult r = runHost(withOutput(c, folder, loop), headless);
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_NE(r.err.find("Too many levels of symbolic links"), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(listing(), before);
            std::filesystem::remove(loop);
        }
        {
            SCOPED_TRACE("unwritable folder");
            std::filesystem::permissions(path("locked"), std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_exec);
            const auto before = listing();
            HostResult r = runHost(
                withOutput(c, folder, path(std::string("locked/out") + c.extension)), headless);
            std::filesystem::permissions(path("locked"), std::filesystem::perms::owner_all);
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
            EXPECT_EQ(listing(), before);
            EXPECT_TRUE(std::filesystem::is_empty(path("locked")));
        }
    }
}

// Standard output behind a full device fails too, whatever the command printed.
TEST_F(OutputSafetyTest, AFullStandardOutputIsAFailure) {
    for (const std::string command : {"programs", "params", "render - - -q"}) {
        SCOPED_TRACE(command);
        HostResult r =
            runShell("\"$HOST\" " + command + " < " + shellQuoted(path("in.wav")) + " > /dev/full");
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    }
}

// A terminal on standard output takes no sound, picture or chunk: refused before anything is
// written, as for a named terminal. Before, libsndfile took the terminal for a file it could
// seek in and failed with "Illegal seek" part-way.
TEST_F(OutputSafetyTest, ATerminalIsNoOutput) {
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0) << std::strerror(errno);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    ASSERT_EQ(fcntl(terminal, F_SETFL, O_NONBLOCK), 0);
    const std::string side = ptsname(terminal);
    const std::vector<std::vector<std::string>> commands = {
        {"render", "-q", "--tail", "0.1", "@/in.wav", "-"},
        {"render", "-q", "--tail", "0.1", "--format", "flac", "@/in.wav", "-"},
        {"ir", "-q", "--tail", "0.1", "-"},
        {"editor", "-q", "-"},
        {"params", "-q", "--save-bank", "-"},
        {"render", "-q", "--tail", "0.1", "@/in.wav", side},
    };
    for (const auto& c : commands) {
        std::vector<std::string> args;
        for (const std::string& a : c) args.push_back(a[0] == '@' ? folder + a.substr(1) : a);
        SCOPED_TRACE(args[0] + " " + args.back());
        HostResult r = runShell("timeout 20 " + shellLine(args) + " > " + shellQuoted(side));
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(" is a terminal"), std::string::npos) << r.err;
        // Once no program holds the terminal, reading its other side ends (EIO) or waits.
        char got[64];
        EXPECT_LE(read(terminal, got, sizeof got), 0) << "something reached the terminal";
    }
    close(terminal);
}

// A demo that fails part-way (a disk that fills) leaves none of its files and none of the
// folders it made.
TEST_F(OutputSafetyTest, AFailedDemoLeavesNoFolder) {
    const auto before = listing();
    HostResult r = runHost({"demo", "-q", path("new/demo")}, "trap '' XFSZ; ulimit -f 256;");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    EXPECT_EQ(listing(), before);
    HostResult whole = runHost({"demo", "-q", path("new/demo")});
    EXPECT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_TRUE(exists(path("new/demo/dry.wav")));
}

// A name says what a file holds, the same way in every command: nothing is written over a
// name of another kind.
TEST_F(OutputSafetyTest, NamesOfAnotherKindAreRefused) {
    writeBytes(path("take.wav"), "a take");
    struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"editor", "@/take.wav"}, "is not named as a picture: it must end in .png"},
        {{"editor", "@/picture"}, "is not named as a picture: it must end in .png"},
        {{"ir", "@/o.wav", "--plot", "@/take.wav"},
         "is not named as a picture: it must end in .png, .svg or .pdf"},
        {{"params", "--save-program", "@/take.wav"}, "is named as a sound file"},
        {{"render", "@/in.wav", "@/o.wav", "--save-bank", "@/p.png"}, "is named as a picture"},
        {{"render", "@/in.wav", "@/o.png"}, "unknown output extension '.png'"},
    };
    const auto before = listing();
    for (const auto& c : cases) {
        std::vector<std::string> args;
        for (std::string a : c.arguments) args.push_back(a[0] == '@' ? folder + a.substr(1) : a);
        SCOPED_TRACE(args[0] + " " + args[1]);
        HostResult r = runHost(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(readBytes(path("take.wav")), "a take");
        EXPECT_EQ(listing(), before);
    }
}

}  // namespace
