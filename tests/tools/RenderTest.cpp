// render: formats kept, mono and stereo paths, block-size independence, modes and the tail.
#include "HostRun.h"
#include "SoundFiles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int rate = 44100;
const int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
const int wavFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
// Float WAV is written with the extensible header.
const int wavexFloat = SF_FORMAT_WAVEX | SF_FORMAT_FLOAT;

struct FormatCase {
    const char* file;
    int format;
    int channels;
    bool lossless;
};

class RenderTest : public HostProgramTest {};

// A dry run is the whole pipeline with a plain copy for the effect: every format must come
// back in its own container and encoding with every sample in place.
TEST_F(RenderTest, DryRunKeepsEachFormatAndEverySample) {
    const FormatCase cases[] = {
        {"a.wav", wav16, 1, true},
        {"b.wav", wavFloat, 2, true},
        {"c.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, true},
        {"d.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, true},
        {"e.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, true},
        {"f.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, false},
        {"g.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Sound in = testSignal(c.channels, rate, 0.3, 11, c.format);
        writeSound(path(c.file), in);
        Sound written = readSound(path(c.file));
        std::string out = path(std::string("out-") + c.file);
        HostResult r = runHost({"render", "--dry-run", "-q", path(c.file), out});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        Sound got = readSound(out);
        EXPECT_EQ(got.format, c.format == wavFloat ? wavexFloat : c.format);
        EXPECT_EQ(got.channels, c.channels);
        EXPECT_EQ(got.sampleRate, rate);
        ASSERT_EQ(got.frames(), written.frames());
        if (c.lossless) {
            EXPECT_EQ(got.samples, written.samples);
        } else {
            double error = 0.0, power = 0.0;
            for (size_t i = 0; i < got.samples.size(); ++i) {
                error += std::pow(got.samples[i] - written.samples[i], 2.0);
                power += std::pow(written.samples[i], 2.0);
            }
            EXPECT_LT(error, 0.05 * power);  // a second lossy encoding, not a different sound
        }
    }
}

// The effect runs on every format; the result keeps the input's container and encoding
// and grows by the tail asked for.
TEST_F(RenderTest, ProcessedOutputKeepsFormatAndAddsTheTail) {
    const FormatCase cases[] = {
        {"a.wav", wav16, 2, true},
        {"b.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, true},
        {"c.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, true},
        {"d.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        writeSound(path(c.file), testSignal(c.channels, rate, 0.2, 12, c.format));
        std::string out = path(std::string("out-") + c.file);
        HostResult r = runHost({"render", "--tail", "0.25", path(c.file), out});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // stderr is not a terminal here: a one-line summary and no progress bar.
        EXPECT_EQ(r.err, out + ": " + std::to_string(readSound(out).frames()) +
                             " frames at 44100 Hz, " + std::to_string(c.channels) +
                             (c.channels == 1 ? " channel\n" : " channels\n"));
        Sound got = readSound(out);
        EXPECT_EQ(got.format, c.format);
        EXPECT_EQ(got.channels, c.channels);
        EXPECT_EQ(got.frames(), readSound(path(c.file)).frames() + rate / 4);
    }
}

TEST_F(RenderTest, FormatAndBitsOptionsOverrideTheInput) {
    writeSound(path("in.wav"), testSignal(2, rate, 0.1, 13, wav16));
    struct {
        std::vector<std::string> options;
        const char* out;
        int format;
    } cases[] = {
        {{}, "x.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},  // from the extension
        {{"--format", "aiff"}, "x.snd", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
        {{"--bits", "24"}, "y.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
        {{"--bits", "float"}, "z.wav", wavexFloat},
        {{"--format", "flac", "--bits", "8"}, "z.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_S8},
        {{}, "x.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        std::vector<std::string> args = {"render", "-q",           "--tail",
                                         "0",      path("in.wav"), path(c.out)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        HostResult r = runHost(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(readSound(path(c.out)).format, c.format);
    }
    // Opus, from its extension, at one of the rates it takes.
    writeSound(path("in48.wav"), testSignal(2, 48000, 0.1, 14, wav16));
    ASSERT_EQ(runHost({"render", "-q", "--tail", "0", path("in48.wav"), path("x.opus")}).exitCode,
              0);
    EXPECT_EQ(readSound(path("x.opus")).format, SF_FORMAT_OGG | SF_FORMAT_OPUS);
    HostResult r =
        runHost({"render", "--format", "flac", "--bits", "float", path("in.wav"), path("w.flac")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot hold"), std::string::npos) << r.err;
}

// Where the blocks are cut must not show in the result.
TEST_F(RenderTest, OutputIsBitIdenticalWhateverTheBlockSize) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        writeSound(path("in.wav"), testSignal(channels, rate, 0.4, 21u + channels, wavFloat));
        std::string reference;
        for (const char* block : {"512", "1", "37", "4096", "65536"}) {
            std::string out = path(std::string("out-") + block + ".wav");
            HostResult r = runHost({"render", "-q", "--program", "Hall", "--tail", "0.3", "--block",
                                    block, path("in.wav"), out});
            ASSERT_EQ(r.exitCode, 0) << r.err;
            std::string bytes = readBytes(out);
            if (reference.empty())
                reference = bytes;
            else
                EXPECT_TRUE(bytes == reference) << "block " << block << " differs";
        }
    }
}

// Mono runs one channel of the effect: the same chain as the left channel of a stereo run
// whose right input is silent (program 0 has no gate), and with no other input to feed
// across, Stereo mix changes nothing, while in stereo it changes the level into the tank.
TEST_F(RenderTest, MonoInputRunsTheEffectWithOneInput) {
    Sound mono = testSignal(1, rate, 0.3, 31, wavFloat);
    Sound stereo{wavFloat, 2, rate, std::vector<float>(mono.samples.size() * 2, 0.0f)};
    for (size_t i = 0; i < mono.samples.size(); ++i) stereo.samples[2 * i] = mono.samples[i];
    writeSound(path("mono.wav"), mono);
    writeSound(path("stereo.wav"), stereo);
    auto render = [&](const char* in, const char* mix, const char* out) {
        HostResult r = runHost({"render", "-q", "--tail", "0.5", "--set",
                                std::string("Stereo mix=@") + mix, path(in), path(out)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return readSound(path(out));
    };
    Sound m = render("mono.wav", "0", "m.wav"), s = render("stereo.wav", "0", "s.wav");
    ASSERT_EQ(m.channels, 1);
    ASSERT_EQ(m.frames(), s.frames());
    bool sameAsLeft = true, reverberates = false;
    for (int64_t i = 0; i < m.frames(); ++i) {
        sameAsLeft = sameAsLeft &&
                     m.samples[static_cast<size_t>(i)] == s.samples[static_cast<size_t>(2 * i)];
        if (i >= mono.frames() && m.samples[static_cast<size_t>(i)] != 0.0f) reverberates = true;
    }
    EXPECT_TRUE(sameAsLeft);
    EXPECT_TRUE(reverberates) << "the tail after the input is silent";
    EXPECT_EQ(render("mono.wav", "1", "m1.wav").samples, m.samples);
    EXPECT_NE(render("stereo.wav", "1", "s1.wav").samples, s.samples);
}

// Replace mixes dry and wet; add puts only the wet part onto silence. So all-wet renders
// agree in both modes, and an all-dry mix is the input exactly or silence.
TEST_F(RenderTest, ReplaceAndAddModes) {
    Sound in = testSignal(2, rate, 0.2, 41, wavFloat);
    writeSound(path("in.wav"), in);
    auto render = [&](const char* mode, const char* wetDry, const char* out) {
        HostResult r =
            runHost({"render", "-q", "--mode", mode, "--set", std::string("Wet/Dry=@") + wetDry,
                     "--tail", "0.2", path("in.wav"), path(out)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return readSound(path(out));
    };
    Sound dryReplace = render("replace", "1", "a.wav");
    Sound dryAdd = render("add", "1", "b.wav");
    ASSERT_EQ(dryReplace.frames(), in.frames() + rate / 5);
    EXPECT_TRUE(std::equal(in.samples.begin(), in.samples.end(), dryReplace.samples.begin()));
    EXPECT_TRUE(std::all_of(dryAdd.samples.begin(), dryAdd.samples.end(),
                            [](float v) { return v == 0.0f; }));
    EXPECT_EQ(render("replace", "0", "c.wav").samples, render("add", "0", "d.wav").samples);
}

// Without --tail the length follows the program's decay: a cathedral rings longer than a room.
TEST_F(RenderTest, DefaultTailFollowsTheDecay) {
    writeSound(path("in.wav"), impulse(2, rate, 100, wav16));
    ASSERT_EQ(
        runHost({"render", "-q", "--program", "Room", path("in.wav"), path("r.wav")}).exitCode, 0);
    ASSERT_EQ(
        runHost({"render", "-q", "--program", "Cathedral", path("in.wav"), path("c.wav")}).exitCode,
        0);
    int64_t room = readSound(path("r.wav")).frames(), cathedral = readSound(path("c.wav")).frames();
    EXPECT_GT(room, rate / 2);
    EXPECT_GT(cathedral, 2 * room);
}

}  // namespace
