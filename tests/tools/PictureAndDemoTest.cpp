// ir writes the impulse response and its picture; demo writes what it says it wrote; editor
// writes the panel as a host shows it.
#include "HostRun.h"
#include "SoundFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

namespace {

// Both tests that count frames take this as the rate, so rate / 2 stands for half a second, 22050
// frames.
constexpr int rate = 44100;

// Width and height from a PNG's header, or zeros when it is not a PNG.
std::pair<uint32_t, uint32_t> pngSize(const std::string& bytes) {
    // A PNG opens with 8 signature bytes, then the IHDR chunk's 4-byte length and 4-byte type, so
    // width is at 16 and height at 20. Requiring 24 bytes keeps both reads inside the string.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    // PNG stores numbers high byte first: 00 00 01 DF gives 0x01 << 8 | 0xDF = 479. The cast
    // matters where char is signed, as 0xDF would otherwise widen to 0xFFFFFFDF and spoil the
    // upper bytes.
    auto word = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
        return v;
    };
    return {word(16), word(20)};
}

class PictureAndDemoTest : public HostProgramTest {};

// Program 0 holds the dry impulse at full level at frame 0 and nothing else until its
// 20 ms pre-delay has passed; then the tank rings.
TEST_F(PictureAndDemoTest, ImpulseResponseAndPlot) {
    HostResult r = runHost({"ir", path("ir.wav"), "--tail", "0.5", "--plot", path("ir.png")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Sound ir = readSound(path("ir.wav"));
    ASSERT_EQ(ir.channels, 2);
    EXPECT_EQ(ir.format, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT);
    // The impulse itself takes one frame and the 0.5 s tail 22050, so 22051 in all.
    ASSERT_EQ(ir.frames(), 1 + rate / 2);
    // Samples are interleaved, so indices 0 and 1 are the left and right of frame 0.
    EXPECT_EQ(ir.samples[0], 1.0f);
    EXPECT_EQ(ir.samples[1], 1.0f);
    // 44100 / 50 = 882 frames, which is 20 ms.
    const int64_t preDelay = rate / 50;
    bool silentFirst = true, ringsAfter = false;
    // Starts at 2 to skip the impulse's frame. Indices 2 to 1763 must all be exactly zero, while a
    // single non-zero sample from 1764 on is enough for ringsAfter.
    for (int64_t i = 2; i < ir.frames() * 2; ++i) {
        if (i < preDelay * 2)
            silentFirst = silentFirst && ir.samples[static_cast<size_t>(i)] == 0.0f;
        else
            ringsAfter = ringsAfter || ir.samples[static_cast<size_t>(i)] != 0.0f;
    }
    EXPECT_TRUE(silentFirst);
    EXPECT_TRUE(ringsAfter);
    auto [width, height] = pngSize(readBytes(path("ir.png")));
    EXPECT_GT(width, 400u);
    EXPECT_GT(height, 300u);

    // The adding mode leaves the dry impulse out.
    ASSERT_EQ(runHost({"ir", "-q", path("wet.wav"), "--tail", "0.1", "--mode", "add"}).exitCode, 0);
    EXPECT_EQ(readSound(path("wet.wav")).samples[0], 0.0f);
}

TEST_F(PictureAndDemoTest, DemoWritesEveryFileItNames) {
    HostResult r = runHost({"demo", path("demo")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(r.out);
    int sounds = 0, pictures = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("demo files are in ", 0) == 0) continue;
        // The path is what stands before the first double space. Without one, find gives npos and
        // the whole line is taken.
        std::string file = line.substr(0, line.find("  "));
        SCOPED_TRACE(file);
        ASSERT_TRUE(exists(file));
        // The size test comes first because size() - 4 would wrap around on a shorter name.
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".png") == 0) {
            ++pictures;
            EXPECT_GT(pngSize(readBytes(file)).first, 0u);
        } else {
            Sound s = readSound(file);
            ++sounds;
            EXPECT_EQ(s.channels, 2);
            EXPECT_EQ(s.sampleRate, rate);
            EXPECT_GT(s.frames(), rate / 2);
        }
    }
    // Without this floor, a demo of one sound and no picture would satisfy the sum below (1 = 1 +
    // 2 * 0). Three pictures call for seven sounds.
    EXPECT_GE(pictures, 3);
    EXPECT_EQ(sounds, 1 + 2 * pictures);  // the dry signal, then a render and a response each
    EXPECT_NE(r.out.find("Gated drums"), std::string::npos) << r.out;
    EXPECT_TRUE(exists(path("demo/dry.wav")));
}

TEST_F(PictureAndDemoTest, EditorWritesThePanelAndTheDiagram) {
    HostResult r = runHost({"editor", path("panel.png")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, path("panel.png") + "\n");
    const std::string panel = readBytes(path("panel.png"));
    EXPECT_EQ(pngSize(panel), std::make_pair(479u, 292u));
    ASSERT_EQ(runHost({"editor", "-q", path("diagram.png"), "--diagram"}).exitCode, 0);
    ASSERT_EQ(runHost({"editor", "-q", path("hall.png"), "--program", "hall"}).exitCode, 0);
    ASSERT_EQ(runHost({"editor", "-q", path("set.png"), "--set", "Decay=@0.1"}).exitCode, 0);
    const std::string diagram = readBytes(path("diagram.png")), hall = readBytes(path("hall.png")),
                      set = readBytes(path("set.png"));
    EXPECT_EQ(pngSize(diagram), std::make_pair(479u, 292u));
    EXPECT_NE(diagram, panel);
    EXPECT_NE(hall, panel);
    EXPECT_NE(set, panel);
    EXPECT_EQ(readBytes(path("panel.png")), panel) << "the same panel twice gives the same picture";
}

TEST_F(PictureAndDemoTest, EditorErrorsAsTheOtherCommandsGiveThem) {
    EXPECT_EQ(runHost({"editor"}).exitCode, 1);
    EXPECT_EQ(runHost({"editor", path("a.png"), path("b.png")}).exitCode, 1);
    HostResult r = runHost({"editor", path("p.png"), "--program", "nowhere"});
    EXPECT_EQ(r.exitCode, 1);
    // A missing folder gives 2, as does the plug-in file that is not there, while the wrong
    // arguments and the unknown program above give 1.
    r = runHost({"editor", path("missing/p.png")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_FALSE(r.err.empty());
    r = runHost({"editor", path("p.png"), "--plugin", path("none.so")});
    EXPECT_EQ(r.exitCode, 2);
    // Holds for all five runs at once, since this test puts no file of its own in the folder.
    EXPECT_TRUE(listing().empty()) << "nothing is written on failure";
}

}  // namespace
