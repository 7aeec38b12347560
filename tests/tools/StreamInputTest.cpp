// Pipes per format both ways against the same file named, truncated files per format,
// input of which nothing could be read, many inputs from FIFOs into a new folder, and
// ir --measure against ir.
#include "HostRun.h"
#include "SoundFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

namespace {

constexpr int rate = 48000;  // Opus takes it

class StreamInputTest : public HostProgramTest {
protected:
    // The samples of a file, decoded as the host program reads it (bypassed, as float WAV).
    Sound decoded(const std::string& file, const std::string& as) {
        HostResult r = runHost({"render", "--dry-run", "-q", "--bits", "float", file, path(as)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return readSound(path(as));
    }
    // file rendered into o.wav with no tail, named or through a pipe.
    HostResult renderWithoutTail(const std::string& file, bool piped) {
        if (!piped) return runHost({"render", "-q", "--tail", "0", file, path("o.wav")});
        return runShell("cat " + shellQuoted(file) + " | \"$HOST\" render -q --tail 0 - " +
                        shellQuoted(path("o.wav")));
    }
};

struct PipeFormat {
    const char* name;
    bool writesToPipe;  // else refused for a pipe, with the reason
};

const PipeFormat pipeFormats[] = {
    {"au", true},   {"flac", true},  {"ogg", true},  {"opus", true}, {"mp3", true},
    {"wav", false}, {"aiff", false}, {"caf", false}, {"w64", false},
};

// Written to a pipe, every format a pipe takes decodes to the samples of the same file
// named; read from a pipe, every format renders what the file named renders.
TEST_F(StreamInputTest, EveryFormatThroughAPipeBothWays) {
    writeSound(path("in.wav"), testSignal(2, rate, 0.4, 11, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    const std::string host = "\"$HOST\" render -q --tail 0.2 --gain -12 ";
    for (const PipeFormat& f : pipeFormats) {
        SCOPED_TRACE(f.name);
        const std::string named = path(std::string("named.") + f.name);
        ASSERT_EQ(runHost({"render", "-q", "--tail", "0.2", "--gain", "-12", path("in.wav"), named})
                      .exitCode,
                  0);
        const std::string piped = path(std::string("piped.") + f.name);
        HostResult w = runShell(host + "--format " + f.name + " " + shellQuoted(path("in.wav")) +
                                " - | cat > " + shellQuoted(piped));
        if (f.writesToPipe) {
            EXPECT_EQ(w.err, "");
            EXPECT_TRUE(decoded(piped, "a.wav").samples == decoded(named, "b.wav").samples);
        } else {
            EXPECT_NE(w.err.find(" cannot be written to a pipe here: give a file"),
                      std::string::npos)
                << w.err;
            EXPECT_EQ(readBytes(piped), "") << "nothing is written before the refusal";
        }
        // Reading: the same render from the pipe as from the file.
        ASSERT_EQ(runHost({"render", "-q", "--bits", "float", "--tail", "0.1", named,
                           path("from-file.wav")})
                      .exitCode,
                  0);
        HostResult r = runShell("cat " + shellQuoted(named) +
                                " | \"$HOST\" render -q --bits float --tail 0.1 - " +
                                shellQuoted(path("from-pipe.wav")));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(readBytes(path("from-pipe.wav")), readBytes(path("from-file.wav")));
    }
}

// The premature-end warning comes exactly when a file ends before its header's length,
// with the counts; a length the header does not promise (a placeholder size, Ogg) gives none.
TEST_F(StreamInputTest, TruncatedFilesWarnWithTheirCounts) {
    const Sound signal = testSignal(2, 44100, 0.5, 13, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    struct {
        const char* extension;
        int format;
    } formats[] = {
        {"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},   {"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
        {"au", SF_FORMAT_AU | SF_FORMAT_PCM_16},     {"w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16},
        {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}, {"wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {"caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16},
    };
    const std::string total = " of " + std::to_string(signal.frames()) + " frames";
    for (const auto& f : formats) {
        SCOPED_TRACE(f.extension + std::string(" ") + std::to_string(f.format));
        Sound s = signal;
        s.format = f.format;
        const std::string whole = path(std::string("whole.") + f.extension);
        const std::string cut = path(std::string("cut.") + f.extension);
        writeSound(whole, s);
        const std::string bytes = readBytes(whole);
        writeBytes(cut, bytes.substr(0, bytes.size() / 2));
        HostResult complete = renderWithoutTail(whole, false);
        EXPECT_EQ(complete.err, "") << "a whole file is no cut-off file";
        for (const std::string& how : {std::string("named"), std::string("piped")}) {
            SCOPED_TRACE(how);
            HostResult r = renderWithoutTail(cut, how == "piped");
            EXPECT_EQ(r.exitCode, 0) << r.err;
            const Sound out = readSound(path("o.wav"));
            EXPECT_NE(r.err.find("premature end of input: " + std::to_string(out.frames()) + total),
                      std::string::npos)
                << r.err;
        }
    }
    // A streamed WAV's header carries a placeholder size (0x7FFFF000 data bytes, as
    // espeak-ng --stdout writes): no length was promised.
    writeSound(path("stream.wav"), signal);
    std::string bytes = readBytes(path("stream.wav"));
    const size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    const std::string placeholder("\x00\xF0\xFF\x7F", 4);
    bytes.replace(data + 4, 4, placeholder);
    bytes.replace(4, 4, std::string("\x24\xF0\xFF\x7F", 4));
    writeBytes(path("stream.wav"), bytes);
    // sox writes AIFF to a pipe with 0x7F000000 bytes of sound and the frames they make.
    Sound aiff = signal;
    aiff.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    writeSound(path("stream.aiff"), aiff);
    bytes = readBytes(path("stream.aiff"));
    const size_t comm = bytes.find("COMM"), ssnd = bytes.find("SSND");
    ASSERT_NE(comm, std::string::npos);
    ASSERT_NE(ssnd, std::string::npos);
    bytes.replace(4, 4, std::string("\x7F\x00\x00\x50", 4));
    bytes.replace(comm + 10, 4, std::string("\x0F\xE0\x00\x00", 4));
    bytes.replace(ssnd + 4, 4, std::string("\x7F\x00\x00\x08", 4));
    writeBytes(path("stream.aiff"), bytes);
    for (const std::string& file : {path("stream.wav"), path("stream.aiff")})
        for (const std::string& how : {std::string("named"), std::string("piped")}) {
            SCOPED_TRACE("placeholder, " + file + ", " + how);
            HostResult r = renderWithoutTail(file, how == "piped");
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(readSound(path("o.wav")).frames(), signal.frames());
        }
}

// Input of which nothing at all could be read is an error, never silence.
TEST_F(StreamInputTest, NothingReadIsAnError) {
    writeSound(path("in.wav"), testSignal(2, 44100, 0.2, 17, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    const std::string header = readBytes(path("in.wav")).substr(0, 44);
    writeBytes(path("header-only.wav"), header);
    for (const std::string& input :
         {std::string("cat ") + shellQuoted(path("header-only.wav")), std::string("true")}) {
        SCOPED_TRACE(input);
        HostResult r =
            runShell(input + " | \"$HOST\" render -q --tail 0.1 - " + shellQuoted(path("o.wav")));
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_FALSE(exists(path("o.wav")));
    }
    HostResult r = runHost({"render", "-q", path("header-only.wav"), path("o.wav")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("nothing could be read from"), std::string::npos) << r.err;
    EXPECT_FALSE(exists(path("o.wav")));
}

// A stream that begins like no sound file is refused at once: it is not copied first into a
// temporary file that an endless writer (`yes |`) would fill with the whole disk.
TEST_F(StreamInputTest, AStreamThatIsNoSoundFileIsRefusedAtOnce) {
    HostResult r = runShell("yes | timeout 20 \"$HOST\" render -q - " + shellQuoted(path("o.wav")));
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("unsupported or damaged sound file standard input"), std::string::npos)
        << r.err;
    EXPECT_FALSE(exists(path("o.wav")));
}

// Many inputs from FIFOs (each opened once: a second opening would wait for good) into a new
// folder named with a trailing slash; the outputs match one render after the other.
TEST_F(StreamInputTest, BatchFromFifosIntoANewFolder) {
    std::vector<std::string> inputs;
    std::string writers;
    for (int i = 0; i < 3; ++i) {
        const std::string source = path("source" + std::to_string(i) + ".wav");
        writeSound(source, testSignal(2, 44100, 0.2, 19 + i, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        const std::string fifo = path("in" + std::to_string(i) + ".wav");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
        inputs.push_back(fifo);
        // A writer whose FIFO is never opened gives up rather than hold the test.
        writers += "timeout 30 sh -c " +
                   shellQuoted("cat " + shellQuoted(source) + " > " + shellQuoted(fifo)) + " & ";
    }
    std::string command = writers + "timeout 60 \"$HOST\" render -q --tail 0.1 --jobs 2";
    for (const auto& in : inputs) command += " " + shellQuoted(in);
    command += " --output-dir " + shellQuoted(path("wet/")) + "; code=$?; wait; exit $code";
    HostResult r = runShell(command);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (int i = 0; i < 3; ++i) {
        const std::string leaf = "in" + std::to_string(i) + ".wav";
        ASSERT_EQ(runHost({"render", "-q", "--tail", "0.1",
                           path("source" + std::to_string(i) + ".wav"), path("one.wav")})
                      .exitCode,
                  0);
        EXPECT_EQ(readBytes(path("wet/" + leaf)), readBytes(path("one.wav"))) << leaf;
    }
    // A folder whose parent is missing is said to be missing; the messages join no "//".
    HostResult missing = runHost({"render", path("source0.wav"), "--output-dir", path("no/such/")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("--output-dir " + path("no/such") +
                               " does not exist, nor does its parent " + path("no")),
              std::string::npos)
        << missing.err;
    HostResult twice = runHost(
        {"render", path("source0.wav"), path("source0.wav"), "--output-dir", path("wet//")});
    EXPECT_NE(twice.err.find("written to " + path("wet/source0.wav")), std::string::npos)
        << twice.err;
}

// On a response ir wrote from a plain impulse, ir --measure prints the figures ir printed.
TEST_F(StreamInputTest, MeasureAgreesWithIr) {
    for (const std::string program : {"Standard", "Hall", "Gated drums", "Cathedral"})
        for (const std::string mode : {"replace", "add"}) {
            SCOPED_TRACE(program + ", " + mode);
            HostResult ir =
                runHost({"ir", path("r.wav"), "--program", program, "--mode", mode, "--json"});
            ASSERT_EQ(ir.exitCode, 0) << ir.err;
            HostResult measured = runHost({"ir", "--measure", path("r.wav"), "--json"});
            ASSERT_EQ(measured.exitCode, 0) << measured.err;
            // Everything but the title line (the program's name, the file's name).
            auto figures = [](std::string json) {
                const size_t title = json.find("\"program\"");
                const size_t end = json.find('\n', title);
                return title == std::string::npos ? json : json.erase(title, end - title);
            };
            EXPECT_EQ(figures(measured.out), figures(ir.out));
        }
    // A silent file is empty, with no advice about bursts that a file cannot take.
    writeSound(path("silent.wav"), impulse(2, 44100, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    Sound silent = readSound(path("silent.wav"));
    std::fill(silent.samples.begin(), silent.samples.end(), 0.0f);
    writeSound(path("silent.wav"), silent);
    HostResult r = runHost({"ir", "--measure", path("silent.wav")});
    EXPECT_NE(r.err.find("the response is empty"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("--burst"), std::string::npos) << r.err;
}

}  // namespace
