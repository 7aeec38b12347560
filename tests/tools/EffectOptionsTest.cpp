// Programs, parameters and chunks, as the plug-in reports and takes them.
#include "HostRun.h"
#include "SoundFiles.h"

#include <gtest/gtest.h>

#include "engine/ParameterTable.h"

#include <cmath>
#include <cstring>
#include <sstream>

namespace {

constexpr int rate = 44100;
const int wavFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

class EffectOptionsTest : public HostProgramTest {
protected:
    void SetUp() override {
        HostProgramTest::SetUp();
        writeSound(path("in.wav"), testSignal(2, rate, 0.2, 51, wavFloat));
    }
    std::string render(const std::vector<std::string>& options, const std::string& out) {
        std::vector<std::string> args = {"render", "-q",           "--tail",
                                         "0.3",    path("in.wav"), path(out)};
        args.insert(args.end(), options.begin(), options.end());
        HostResult r = runHost(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return readBytes(path(out));
    }
    // The line of one parameter in the params listing, e.g. " 4  Decay  0.662500  2.33 s".
    static std::string lineOf(const std::string& listing, const std::string& name) {
        std::istringstream in(listing);
        for (std::string line; std::getline(in, line);)
            if (line.find("  " + name + " ") != std::string::npos) return line;
        return {};
    }
};

TEST_F(EffectOptionsTest, ProgramsListsTheBankWithIndices) {
    HostResult r = runHost({"programs"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(" 0  Standard\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" 3  Hall\n"), std::string::npos);
    EXPECT_NE(r.out.find("10  Gated drums\n"), std::string::npos);
    EXPECT_NE(r.out.find("31  Empty\n"), std::string::npos);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 32);
}

TEST_F(EffectOptionsTest, ParamsShowsNameValueTextAndUnit) {
    HostResult r = runHost({"params"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("program 0: Standard\neditor: 479 x 292 panel\n"), std::string::npos)
        << r.out;
    const char* expected[][2] = {
        {"Pre-Delay", "0.200000  20 ms"}, {"Decay", "0.662500  2.33 s"},
        {"LPF", "1.000000  20.0 kHz"},    {"Wet/Dry", "0.500000  50-50 %"},
        {"Gate", "0.000000  OFF"},        {"Threshold", "0.787"},
    };
    for (const auto& e : expected)
        EXPECT_NE(lineOf(r.out, e[0]).find(e[1]), std::string::npos) << e[0] << ": " << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 14);
}

// A program is the same whether named in any case or given by index, and is not program 0.
TEST_F(EffectOptionsTest, ProgramByNameOrIndex) {
    std::string byName = render({"--program", "hALL"}, "a.wav");
    EXPECT_EQ(render({"--program", "3"}, "b.wav"), byName);
    EXPECT_NE(render({}, "c.wav"), byName);
    HostResult r = runHost({"params", "--program", "gated DRUMS"});
    EXPECT_NE(r.out.find("program 10: Gated drums"), std::string::npos) << r.out;
}

TEST_F(EffectOptionsTest, SetWritesParametersByName) {
    HostResult r = runHost(
        {"params", "--set", "decay=@0.5", "--set", "Wet/Dry=@0.375", "--set", "Threshold=@0"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(lineOf(r.out, "Decay").find("1.09 s"), std::string::npos) << r.out;
    EXPECT_NE(lineOf(r.out, "Wet/Dry").find("63-38 %"), std::string::npos) << r.out;
    EXPECT_NE(lineOf(r.out, "Threshold").find("-100 dB"), std::string::npos) << r.out;
    // --set comes after --program, so it edits the chosen program.
    r = runHost({"params", "--program", "Plate", "--set", "Decay=@1"});
    EXPECT_NE(lineOf(r.out, "Decay").find("11.63 s"), std::string::npos) << r.out;
}

// A value in the parameter's own unit finds the normalized value whose text shows it: the
// text in, the same text out, for every parameter (and the unit families each one takes).
TEST_F(EffectOptionsTest, SetTakesValuesInTheUnitsTheTextsShow) {
    const char* cases[][3] = {
        // --set value, parameter as listed, text and unit it must then show
        {"Pre-Delay=30ms", "Pre-Delay", "30 ms"},
        {"Pre-Delay=75", "Pre-Delay", "75 ms"},  // a bare number in the parameter's one unit
        {"HPF=120Hz", "HPF", "120 Hz"},
        {"HPF=2.5kHz", "HPF", "2.5 kHz"},
        {"LPF=8kHz", "LPF", "8.0 kHz"},
        {"LPF=500 Hz", "LPF", "500 Hz"},
        {"Room Size=12", "Room Size", "12"},
        {"Decay=2.5s", "Decay", "2.50 s"},
        {"Decay=400ms", "Decay", "400 ms"},
        {"Decay=0.8s", "Decay", "800 ms"},
        {"Damping=40%", "Damping", "40 %"},
        {"Gate=ON", "Gate", "ON"},
        {"gate=off", "Gate", "OFF"},
        {"Sensitivity=20ms", "Sensitivity", "20 ms"},
        {"Thresh=-30dB", "Threshold", "-30 dB"},
        {"Threshold=-100dB", "Threshold", "-100 dB"},
        {"Fade-out=100ms", "Fade-out", "100 ms"},
        {"Stereo mix=25%", "Stereo mix", "25 %"},
        {"Wet/Dry=70-30", "Wet/Dry", "70-30 %"},
        {"Wet/Dry=63-38%", "Wet/Dry", "63-38 %"},
        {"Wet/Dry=@0.375", "Wet/Dry", "63-38 %"},  // the normalized form
        {"Wet/Dry=70", "Wet/Dry", "70-30 %"},      // a plain number is the wet share
        {"Room Size=2", "Room Size", "2"},         // a plain number is the box's number
        {"Room Size=1", "Room Size", "1"},
        {"Decay=3", "Decay", "3.00 s"},  // seconds, whatever the size
        {"Gate=1", "Gate", "ON"},
        {"Gate=0", "Gate", "OFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        HostResult r = runHost({"params", "--set", c[0]});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::string line = lineOf(r.out, c[1]);
        ASSERT_GE(line.size(), std::strlen(c[2]));
        EXPECT_EQ(line.substr(line.size() - std::strlen(c[2])), c[2]) << line;
        EXPECT_EQ(line[line.size() - std::strlen(c[2]) - 1], ' ') << line;
    }
}

// The value typed is the value stored: every parameter, plain numbers in the base unit and the
// other units of their kind, lands in the program chunk within one step of the grid the
// plug-in can hold (30 ms may be 30.000002 ms), never a display rounding step away.
TEST_F(EffectOptionsTest, SetStoresTheValueNearestTheOneTyped) {
    struct Case {
        const char* setting;
        int32_t parameter;
        double shown;  // the typed value in the parameter's display unit
    };
    const Case cases[] = {
        {"Pre-Delay=30", paramPreDelay, 30},
        {"Pre-Delay=30ms", paramPreDelay, 30},
        {"Pre-Delay=0.0125s", paramPreDelay, 12.5},
        {"HPF=120", paramHighPass, 120},
        {"HPF=120Hz", paramHighPass, 120},
        {"HPF=2.5kHz", paramHighPass, 2500},
        {"LPF=8kHz", paramLowPass, 8000},
        {"LPF=8000", paramLowPass, 8000},
        {"Room Size=12", paramRoomSize, 12},
        {"Room Size=1", paramRoomSize, 1},
        {"Room Size=2", paramRoomSize, 2},
        {"Room Size=30", paramRoomSize, 30},
        {"Room Size=12.5", paramRoomSize, 12.5},
        {"Decay=4", paramDecay, 4},
        {"Decay=4s", paramDecay, 4},
        {"Decay=1", paramDecay, 1},
        {"Decay=500ms", paramDecay, 0.5},
        {"Damping=50", paramDamping, 50},
        {"Damping=50%", paramDamping, 50},
        {"Damping=33.3", paramDamping, 33.3},
        {"Sensitivity=30", paramSensitivity, 30},
        {"Sensitivity=0.5ms", paramSensitivity, 0.5},
        {"Threshold=-30", paramThreshold, -30},
        {"Thresh=-30dB", paramThreshold, -30},
        {"Threshold=-47.5", paramThreshold, -47.5},
        {"Fade-out=35", paramFadeOut, 35},
        {"Fade-out=0.1s", paramFadeOut, 100},
        {"Stereo mix=41", paramStereoMix, 41},
        {"Stereo mix=41%", paramStereoMix, 41},
        {"Wet/Dry=70", paramWetDry, 70},
        {"Wet/Dry=70%", paramWetDry, 70},
        {"Wet/Dry=70-30", paramWetDry, 70},
        {"Wet/Dry=0", paramWetDry, 0},
        {"Wet/Dry=0.7", paramWetDry, 0.7},
        {"Gate=on", paramGate, 1},
        {"Gate=1", paramGate, 1},
        {"Gate=OFF", paramGate, 0},
        {"Gate=0", paramGate, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        const ParameterInfo& p = parameterTable[c.parameter];
        // Gate is switched from the other state, every other parameter from factory program 0.
        std::vector<std::string> args{"params", "--save-program", path("p.prog")};
        if (p.toggled) args.insert(args.end(), {"--set", c.shown > 0 ? "Gate=off" : "Gate=on"});
        args.insert(args.end(), {"--set", c.setting});
        const HostResult r = runHost(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string chunk = readBytes(path("p.prog"));
        ASSERT_EQ(chunk.size(), 288u);
        float stored = 0.0f;
        std::memcpy(&stored, chunk.data() + p.field, sizeof stored);
        // One step of the grid the plug-in can hold: the field's float step, or the step one
        // float step of the normalized value makes where that is coarser (Threshold's).
        const float typed = p.fromDisplay(c.shown);
        const float x = p.toNormalized(typed);
        const double step = std::fmax(
            std::fmax(std::fabs(p.fromNormalized(std::nextafter(x, 2.0f)) - p.fromNormalized(x)),
                      std::fabs(p.fromNormalized(std::nextafter(x, -1.0f)) - p.fromNormalized(x))),
            std::fabs(std::nextafter(typed, INFINITY) - typed));
        EXPECT_LE(std::fabs(static_cast<double>(stored) - typed), step)
            << stored << " for " << typed;
        if (p.bothGates) {
            float second = 0.0f;
            std::memcpy(&second, chunk.data() + p.field + recordImage::gateBlockBytes,
                        sizeof second);
            EXPECT_EQ(second, stored);
        }
    }
}

// @X is the normalized value itself, exactly, and the listing never shows a negative zero
// (Threshold at 0 reads back as a hair below 0 through its inverse mapping).
TEST_F(EffectOptionsTest, NormalizedFormSetsTheValueItself) {
    const HostResult r = runHost({"params", "--set", "Decay=@0.75", "--set", "Threshold=@0",
                                  "--set", "Room Size=@1", "--save-program", path("p.prog")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(lineOf(r.out, "Decay").find(" 0.750000 "), std::string::npos) << r.out;
    EXPECT_NE(lineOf(r.out, "Threshold").find(" 0.000000  -100 dB"), std::string::npos) << r.out;
    EXPECT_NE(lineOf(r.out, "Room Size").find(" 1.000000  30"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("-0.000000"), std::string::npos) << r.out;
    const std::string chunk = readBytes(path("p.prog"));
    ASSERT_EQ(chunk.size(), 288u);
    float decay = 0.0f;
    std::memcpy(&decay, chunk.data() + recordImage::decay, sizeof decay);
    EXPECT_EQ(decay, decayFromNormalized(0.75f));
    // Both help texts name the form.
    for (const char* command : {"params", "render"}) {
        const HostResult help = runHost({command, "--help"});
        EXPECT_NE(help.out.find("@X"), std::string::npos) << command << "\n" << help.out;
    }
}

// Numbers at the edges get the answer of the number they equal: a signed zero stores the zero
// the plain one stores (no negative zero in the program), a range end typed as its text shows
// it is that end (Threshold's top is -6.0206 dB, shown and named in the range as "-6"), and a
// number too large for a double is outside the range, not "no number".
TEST_F(EffectOptionsTest, EdgeValuesStoreWhatTheirEqualsStore) {
    const char* same[][2] = {
        {"Pre-Delay=-0", "Pre-Delay=0"},    {"Damping=-0%", "Damping=0"},
        {"Fade-out=-0ms", "Fade-out=0"},    {"Stereo mix=-0", "Stereo mix=0"},
        {"Wet/Dry=-0", "Wet/Dry=0"},        {"Threshold=-6", "Threshold=@1"},
        {"Threshold=-6dB", "Threshold=@1"}, {"Threshold=-100", "Threshold=@0"},
    };
    for (const auto& c : same) {
        SCOPED_TRACE(c[0]);
        const HostResult a = runHost({"params", "--set", c[0], "--save-program", path("a.prog")});
        const HostResult b = runHost({"params", "--set", c[1], "--save-program", path("b.prog")});
        ASSERT_EQ(a.exitCode, 0) << a.err;
        ASSERT_EQ(b.exitCode, 0) << b.err;
        EXPECT_TRUE(readBytes(path("a.prog")) == readBytes(path("b.prog")));
        EXPECT_EQ(a.out, b.out);
    }
    const char* refused[][2] = {
        {"Threshold=-5.9", "outside its range, -100 dB to -6 dB"},
        {"Threshold=-5.5dB", "outside its range"},
        {"Pre-Delay=1e999", "outside its range, 0 ms to 100 ms"},
        {"Decay=-1e999", "outside its range"},
        {"Pre-Delay=@1e999", "outside the normalized range"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c[0]);
        const HostResult r = runHost({"params", "--set", c[0]});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c[1]), std::string::npos) << r.err;
    }
}

// Another plug-in's values are found through its texts: a number it shows is set in the middle
// of the run of values showing it (Level's "%.2f" shows 0.25 from 0.245 to 0.255), not at an
// edge of it; a plain number is in its text's unit whatever its size.
TEST_F(EffectOptionsTest, AnotherPluginsTextsAreInvertedToTheMiddle) {
    const char* cases[][2] = {{"Level=0.25", " 0.250000  0.25"},
                              {"Level=0.07", " 0.070000  0.07"},
                              {"Level=1", " 1.000000  1.00"},
                              {"Level=@0.2468", " 0.246800  0.25"}};
    for (const auto& c : cases) {
        const HostResult r = runHost({"params", "--plugin", FADER_PLUGIN_PATH, "--set", c[0]});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(lineOf(r.out, "Level").find(c[1]), std::string::npos) << c[0] << "\n" << r.out;
    }
}

// A saved program carries the choice and the edits into a fresh run; a saved bank carries
// every slot.
TEST_F(EffectOptionsTest, ChunksRoundTrip) {
    HostResult saved =
        runHost({"params", "--program", "Hall", "--set", "Room Size=@0.9", "--save-program",
                 path("hall.prog"), "--save-bank", path("all.bank")});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(readBytes(path("hall.prog")).size(), 288u);
    EXPECT_EQ(readBytes(path("all.bank")).size(), 9216u);

    HostResult loaded = runHost({"params", "--load-program", path("hall.prog")});
    ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
    auto values = [](const std::string& listing) { return listing.substr(listing.find('\n')); };
    EXPECT_EQ(values(loaded.out), values(saved.out));
    EXPECT_NE(loaded.out.find("program 0: Hall"), std::string::npos) << loaded.out;

    // The bank was saved with the edited Hall current: loading it and choosing Hall brings
    // the edit back; the program loaded as a chunk renders what the edit renders.
    HostResult bank = runHost({"params", "--load-bank", path("all.bank"), "--program", "Hall"});
    EXPECT_EQ(values(bank.out), values(saved.out));
    EXPECT_EQ(render({"--load-program", path("hall.prog")}, "a.wav"),
              render({"--program", "Hall", "--set", "Room Size=@0.9"}, "b.wav"));

    // Saving what was loaded gives the same bytes back.
    ASSERT_EQ(
        runHost({"params", "--load-bank", path("all.bank"), "--save-bank", path("again.bank")})
            .exitCode,
        0);
    EXPECT_EQ(readBytes(path("again.bank")), readBytes(path("all.bank")));
}

}  // namespace
