// What a hostile trial does to the host program: outputs that are devices or FIFOs, a file
// size limit and a full file system for every format, inputs that are cut off, plug-ins that
// crash or answer NaN, signals in mid-render, names at the length limit, links, too little
// memory. Each time the exit code says what happened, an existing output stays as it was, and
// no file is left behind.
#include "HostRun.h"
#include "SoundFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

constexpr int rate = 44100;
const int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

class HostileTest : public HostProgramTest {
protected:
    void SetUp() override {
        HostProgramTest::SetUp();
        writeSound(path("in.wav"), testSignal(2, rate, 0.5, 81, wav16));
    }
    void addFortyEightKilohertzInput() {
        writeSound(path("in48.wav"), testSignal(1, 48000, 0.5, 84, wav16));
    }
};

// A device is written in place, never replaced by a regular file.
TEST_F(HostileTest, DeviceOutputIsWrittenInPlace) {
    HostResult r = runHost({"render", "-q", "--tail", "0.2", path("in.wav"), "/dev/null"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the null device was replaced";
    EXPECT_EQ(listing(), std::vector<std::string>{"in.wav"});
}

// A FIFO stays a FIFO, and what is read from it is the render.
TEST_F(HostileTest, FifoOutputIsWrittenInPlace) {
    ASSERT_EQ(mkfifo(path("pipe.au").c_str(), 0644), 0);
    std::string received;
    std::thread reader([&] {
        int fd = open(path("pipe.au").c_str(), O_RDONLY);
        char buffer[65536];
        for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0;)
            received.append(buffer, static_cast<size_t>(n));
        if (fd >= 0) close(fd);
    });
    HostResult r = runHost(
        {"render", "-q", "--tail", "0.2", "--bits", "float", path("in.wav"), path("pipe.au")});
    reader.join();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(lstat(path("pipe.au").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    writeBytes(path("got.au"), received);
    ASSERT_EQ(runHost({"render", "-q", "--tail", "0.2", "--bits", "float", path("in.wav"),
                       path("file.au")})
                  .exitCode,
              0);
    EXPECT_EQ(readSound(path("got.au")).samples, readSound(path("file.au")).samples);
    EXPECT_EQ(readSound(path("got.au")).channels, 2);
}

// A file size limit cuts every format's write short: the failure is reported (also for MP3,
// whose encoder does not report it) and the old output survives.
TEST_F(HostileTest, SizeLimitFailsEveryFormatAndKeepsTheOldOutput) {
    addFortyEightKilohertzInput();
    for (const char* out :
         {"o.wav", "o.aiff", "o.flac", "o.ogg", "o.mp3", "o.au", "o.caf", "o.w64", "o.opus"}) {
        SCOPED_TRACE(out);
        writeBytes(path(out), "previous render");
        // 48 kHz suits every codec, Opus included.
        HostResult r =
            runHost({"render", "-q", "--tail", "30", "--stereo", path("in48.wav"), path(out)},
                    "trap '' XFSZ; ulimit -f 64;");
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find("cannot write " + path(out)), std::string::npos) << r.err;
        EXPECT_EQ(readBytes(path(out)), "previous render");
        std::filesystem::remove(path(out));
    }
    EXPECT_EQ(listing(), (std::vector<std::string>{"in.wav", "in48.wav"}));
}

// A small file system of its own, mounted for one test and unmounted on every way out of it.
// Mounting needs root (as CI runs); elsewhere the test says why it did not run.
class SmallFileSystem {
public:
    SmallFileSystem(const std::string& dir, const char* size) : dir_(dir) {
        std::filesystem::create_directory(dir_);
        const std::string options = std::string("size=") + size;
        if (mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
            mounted_ = true;
        else
            why_ = std::strerror(errno);
    }
    ~SmallFileSystem() {
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    // Fills the file system with a ballast file until only free bytes are left.
    void fillLeaving(int64_t free) const {
        const std::string ballast = dir_ + "/ballast";
        std::filesystem::remove(ballast);
        struct statvfs st {};
        ASSERT_EQ(statvfs(dir_.c_str(), &st), 0);
        const int64_t room = static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
        ASSERT_GT(room, free);
        writeBytes(ballast, std::string(static_cast<size_t>(room - free), 'b'));
        ASSERT_EQ(statvfs(dir_.c_str(), &st), 0);
        ASSERT_LE(static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize), free);
    }

private:
    std::string dir_;
    bool mounted_ = false;
    std::string why_;
};

// A file system that fills up mid-render, or is full before it starts, fails every format
// with exit 2 and the reason; the old output survives and no temporary file is left.
TEST_F(HostileTest, FullFileSystemFailsEveryFormatAndKeepsTheOldOutput) {
    addFortyEightKilohertzInput();
    SmallFileSystem disk(path("disk"), "1m");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here: " << disk.why();
    const std::string dir = path("disk");
    for (const int64_t free : {int64_t{8 * 1024}, int64_t{0}}) {
        for (const char* name :
             {"o.wav", "o.aiff", "o.flac", "o.ogg", "o.mp3", "o.au", "o.caf", "o.w64", "o.opus"}) {
            SCOPED_TRACE(std::string(name) + " with " + std::to_string(free) + " bytes free");
            const std::string out = dir + "/" + name;
            writeBytes(out, "previous render");
            disk.fillLeaving(free);
            std::string prefix;
#if defined(__SANITIZE_ADDRESS__)
            // The Vorbis encoder's state is not freed when its first header cannot be
            // written; the leak checker would turn that exit into its own.
            if (free == 0 && std::string(name) == "o.ogg")
                prefix = "export ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\";";
#endif
            HostResult r = runHost(
                {"render", "-q", "--tail", "30", "--stereo", path("in48.wav"), out}, prefix);
            EXPECT_EQ(r.exitCode, 2) << r.err;
            EXPECT_NE(r.err.find("cannot write " + out), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(std::strerror(ENOSPC)), std::string::npos) << r.err;
            EXPECT_TRUE(readBytes(out) == "previous render") << "the old output was replaced";
            std::vector<std::string> names;
            for (const auto& e : std::filesystem::directory_iterator(dir))
                names.push_back(e.path().filename().string());
            std::sort(names.begin(), names.end());
            EXPECT_EQ(names, (std::vector<std::string>{"ballast", name})) << "a stray file";
            std::filesystem::remove(out);
        }
    }
}

// A header promising more frames than the file holds, and a file that is only a header.
TEST_F(HostileTest, TruncatedInputIsRenderedWithAWarning) {
    Sound s = testSignal(1, rate, 0.1, 82, wav16);  // 4410 frames
    writeSound(path("full.wav"), s);
    std::string bytes = readBytes(path("full.wav"));
    const size_t header = bytes.size() - 4410 * 2;
    writeBytes(path("cut.wav"), bytes.substr(0, header + 2239 * 2));
    HostResult r = runHost({"render", "-q", "--tail", "0", path("cut.wav"), path("o.wav")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(
        r.err.find("warning: " + path("cut.wav") + ": premature end of input: 2239 of 4410 frames"),
        std::string::npos)
        << r.err;
    EXPECT_EQ(readSound(path("o.wav")).frames(), 2239);
    r = runHost({"render", "-q", "--tail", "0", path("full.wav"), path("p.wav")});
    EXPECT_EQ(r.err, "");
}

// A plug-in that crashes takes the host down with its signal, but not the old output, and
// leaves no temporary file; one that answers NaN is stopped with exit 2.
TEST_F(HostileTest, FaultyPluginsLoseNothing) {
    writeBytes(path("o.wav"), "previous render");
    HostResult crash = runHost({"render", "-q", "--tail", "0.1", "--plugin", CRASHING_PLUGIN_PATH,
                                path("in.wav"), path("o.wav")});
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer keeps its own crash handler, to report the crash; it cleans up nothing.
    EXPECT_NE(crash.exitCode, 0);
    for (const auto& name : listing())
        if (name.rfind(".lirandomere-", 0) == 0) std::filesystem::remove(path(name));
#else
    EXPECT_GT(crash.exitCode, 128) << "a crash ends with its signal";
#endif
    HostResult nan = runHost({"render", "-q", "--tail", "0.1", "--plugin", NAN_PLUGIN_PATH,
                              path("in.wav"), path("o.wav")});
    EXPECT_EQ(nan.exitCode, 2);
    EXPECT_NE(nan.err.find("the plug-in's output is not finite (NaN or infinity) at frame "),
              std::string::npos)
        << nan.err;
    HostResult ir =
        runHost({"ir", "-q", "--tail", "0.1", "--plugin", NAN_PLUGIN_PATH, path("ir.wav")});
    EXPECT_EQ(ir.exitCode, 2);
    EXPECT_EQ(readBytes(path("o.wav")), "previous render");
    EXPECT_EQ(listing(), (std::vector<std::string>{"in.wav", "o.wav"}));
}

// SIGINT, SIGTERM and SIGHUP in mid-render: the partial file goes, the old output stays,
// and the exit code is 128 + the signal. The same for a many-file render and its children.
TEST_F(HostileTest, SignalsLeaveNoPartialFile) {
    std::filesystem::create_directory(path("dir"));
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (bool many : {false, true}) {
            SCOPED_TRACE(std::to_string(signal) + (many ? " many" : " one"));
            writeBytes(path("o.wav"), "previous render");
            std::vector<std::string> args = {"render", "-q", "--tail", "3600", path("in.wav")};
            if (many)
                args.insert(args.end(),
                            {path("o.wav"), "--output-dir", path("dir"), "--jobs", "2"});
            else
                args.push_back(path("o.wav"));
            pid_t pid = startHost(args, path("err.txt"));
            bool started = false;
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!started && std::chrono::steady_clock::now() < until) {
                for (const auto& e : std::filesystem::directory_iterator(path(many ? "dir" : ".")))
                    if (e.path().filename().string().rfind(".lirandomere-", 0) == 0 &&
                        e.file_size() > 0)
                        started = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            kill(pid, signal);
            int status = 0;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(started) << "the render never began writing";
            ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
            EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
            EXPECT_EQ(readBytes(path("o.wav")), "previous render");
            std::vector<std::string> left;
            for (const auto& e : std::filesystem::directory_iterator(path("dir")))
                left.push_back(e.path().string());
            EXPECT_TRUE(left.empty()) << left.front();
            std::filesystem::remove(path("err.txt"));
            EXPECT_EQ(listing(), (std::vector<std::string>{"dir", "in.wav", "o.wav"}));
        }
    }
}

// A reader that goes away (`| head`) ends the render with SIGPIPE: as for the other
// signals, the temporary files go (the chunk files waiting for the end, with and without
// --normalize's second pass) and the exit code is 128 + the signal.
TEST_F(HostileTest, AReaderThatGoesAwayLeavesNoTemporaryFile) {
    for (const std::string& extra : {std::string(), std::string(" --normalize")}) {
        SCOPED_TRACE(extra);
        HostResult r =
            runShell("cd " + shellQuoted(folder) + " && { \"$HOST\" render -q --tail 3600" + extra +
                     " in.wav - --save-program p.chunk --save-bank b.chunk; echo $? "
                     "> code; } | head -c 100 > /dev/null");
        EXPECT_EQ(readBytes(path("code")), std::to_string(128 + SIGPIPE) + "\n") << r.err;
        std::filesystem::remove(path("code"));
        EXPECT_EQ(listing(), std::vector<std::string>{"in.wav"});
    }
}

// The temporary name does not grow with the output's: a leaf of 255 bytes is written.
// Outputs through links are written at the link's target, which keeps the link.
TEST_F(HostileTest, LongNamesAndLinkedOutputs) {
    std::string longName(251, 'x');
    longName += ".wav";
    HostResult r = runHost({"render", "-q", "--tail", "0", path("in.wav"), path(longName)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readSound(path(longName)).channels, 2);

    std::filesystem::create_directory(path("real"));
    writeBytes(path("real/target.wav"), "previous render");
    ASSERT_EQ(symlink("real/target.wav", path("link.wav").c_str()), 0);
    ASSERT_EQ(symlink("real/new.wav", path("dangling.wav").c_str()), 0);
    for (const char* link : {"link.wav", "dangling.wav"}) {
        SCOPED_TRACE(link);
        r = runHost({"render", "-q", "--tail", "0", path("in.wav"), path(link)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        struct stat st {};
        ASSERT_EQ(lstat(path(link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
        EXPECT_EQ(readSound(path(link)).channels, 2);
    }
    EXPECT_EQ(readSound(path("real/target.wav")).channels, 2);
    EXPECT_EQ(readSound(path("real/new.wav")).channels, 2);
    std::vector<std::string> real;
    for (const auto& e : std::filesystem::directory_iterator(path("real")))
        real.push_back(e.path().filename());
    std::sort(real.begin(), real.end());
    EXPECT_EQ(real, (std::vector<std::string>{"new.wav", "target.wav"}));
}

// Too little memory for the response asked for: said in words, with what was being done.
TEST_F(HostileTest, OutOfMemoryIsSaidInWords) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory needs the address space";
#else
    HostResult r = runHost({"ir", "-q", "--rate", "768000", "--tail", "120", path("ir.wav")},
                           "ulimit -v 400000;");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("out of memory while rendering the impulse response"), std::string::npos)
        << r.err;
    EXPECT_EQ(listing(), std::vector<std::string>{"in.wav"});
#endif
}

// '--' ends the options, so a file whose name begins with '-' can be named.
TEST_F(HostileTest, DoubleDashEndsTheOptions) {
    writeSound(path("-in.wav"), testSignal(1, rate, 0.1, 83, wav16));
    HostResult r = runShell("cd " + shellQuoted(folder) +
                            " && \"$HOST\" render -q --tail 0 -- -in.wav -out.wav");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readSound(path("-out.wav")).channels, 1);
}

}  // namespace
