// ir's figures against responses of known decay, its JSON, the burst for a gate a single
// impulse never opens, and its pictures in each format.
#include "HostRun.h"
#include "SoundFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

const int wavFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

// Every number after key in the JSON text, in order ("null" counts as NaN).
std::vector<double> valuesOf(const std::string& json, const std::string& key) {
    std::vector<double> values;
    const std::string pattern = "\"" + key + "\": ";
    for (size_t at = json.find(pattern); at != std::string::npos; at = json.find(pattern, at + 1)) {
        const char* start = json.c_str() + at + pattern.size();
        values.push_back(std::strncmp(start, "null", 4) == 0 ? NAN : std::strtod(start, nullptr));
    }
    return values;
}

class MeasurementTest : public HostProgramTest {};

// White noise under an exponential envelope falls 60 dB in exactly rt60 seconds.
TEST_F(MeasurementTest, BroadbandRt60OfAKnownDecayWithinTwoPercent) {
    const unsigned seed = 71;
    std::printf("noise seed %u\n", seed);
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0f, 0.3f);
    const int rate = 44100;
    for (double rt60 : {0.4, 1.5, 4.0}) {
        SCOPED_TRACE(rt60);
        Sound s{wavFloat, 1, rate, {}};
        const int64_t frames = static_cast<int64_t>(rt60 * 2.0 * rate);
        for (int64_t i = 0; i < frames; ++i)
            s.samples.push_back(noise(random) *
                                static_cast<float>(std::pow(10.0, -3.0 * i / (rt60 * rate))));
        writeSound(path("decay.wav"), s);
        HostResult r = runHost({"ir", "--measure", path("decay.wav"), "--json"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::vector<double> t30 = valuesOf(r.out, "t30"), t20 = valuesOf(r.out, "t20");
        ASSERT_FALSE(t30.empty()) << r.out;
        EXPECT_NEAR(t30[0], rt60, 0.02 * rt60) << r.out;
        EXPECT_NEAR(t20[0], rt60, 0.02 * rt60) << r.out;
        EXPECT_NEAR(valuesOf(r.out, "edt")[0], rt60, 0.05 * rt60) << r.out;
        EXPECT_NEAR(valuesOf(r.out, "rt60")[0], t30[0], 1e-9);
    }
}

// Each octave band rings for its own time: three tones near the band's centre decaying
// together. The band filters must take them apart.
TEST_F(MeasurementTest, BandRt60sOfADecayThatDiffersPerBandWithinFivePercent) {
    const int rate = 48000;
    const double centres[] = {125, 250, 500, 1000, 2000, 4000, 8000};
    const double times[] = {2.0, 1.8, 1.6, 1.4, 1.2, 1.0, 0.8};
    Sound s{wavFloat, 1, rate, std::vector<float>(static_cast<size_t>(4 * rate), 0.0f)};
    for (size_t b = 0; b < 7; ++b)
        for (double step : {-1.0, 0.0, 1.0}) {
            double hz = centres[b] * std::pow(2.0, step / 6.0), phase = 1.3 * b + step;
            for (size_t i = 0; i < s.samples.size(); ++i) {
                double t = static_cast<double>(i) / rate;
                s.samples[i] += static_cast<float>(0.04 * std::pow(10.0, -3.0 * t / times[b]) *
                                                   std::sin(2.0 * M_PI * hz * t + phase));
            }
        }
    writeSound(path("bands.wav"), s);
    HostResult r = runHost({"ir", "--measure", path("bands.wav"), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<double> rt60 = valuesOf(r.out, "rt60");
    ASSERT_EQ(rt60.size(), 8u) << r.out;  // the broadband figure, then the bands
    for (size_t b = 0; b < 7; ++b)
        EXPECT_NEAR(rt60[b + 1], times[b], 0.05 * times[b]) << centres[b] << " Hz";
    EXPECT_EQ(valuesOf(r.out, "hz"), std::vector<double>(std::begin(centres), std::end(centres)));
}

// The band table reads "1 kHz" and keeps its columns under their headers, also for
// figures of 10 s and more (Cathedral's low bands).
TEST_F(MeasurementTest, BandTableStaysAligned) {
    HostResult r = runHost({"ir", path("ir.wav"), "--program", "Cathedral"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const size_t table = r.out.find("octave bands, RT60 / EDT:\n");
    ASSERT_NE(table, std::string::npos) << r.out;
    std::vector<std::string> rows;
    for (size_t at = r.out.find('\n', table) + 1; at < r.out.size();) {
        const size_t end = r.out.find('\n', at);
        rows.push_back(r.out.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_GE(rows.size(), 3u) << r.out;
    const std::string& header = rows[0];
    EXPECT_NE(header.find(" 1 kHz "), std::string::npos) << header;
    EXPECT_NE(header.find(" 125 Hz "), std::string::npos) << header;
    EXPECT_NE(rows[1].find("10."), std::string::npos) << "the case needs a figure of 10 s or more";
    // Every header starts where a figure starts in the channel rows.
    for (const char* band : {"125 Hz", "250 Hz", "500 Hz", "1 kHz", "2 kHz", "4 kHz", "8 kHz"}) {
        const size_t column = header.find(band);
        ASSERT_NE(column, std::string::npos) << band;
        for (size_t row = 1; row < 3; ++row) {
            SCOPED_TRACE(rows[row]);
            ASSERT_GT(rows[row].size(), column);
            EXPECT_EQ(rows[row][column - 1], ' ') << band;
            EXPECT_NE(rows[row][column], ' ') << band;
        }
    }
}

// The plug-in's own response: the figures printed as text and JSON agree, the direct sound
// is left out (the first arrival is the pre-delay, not frame 0), and a band the rate cannot
// hold is reported as not measured.
TEST_F(MeasurementTest, ImpulseResponseFiguresAsTextAndJson) {
    const int rate = 44100;
    HostResult text = runHost({"ir", path("ir.wav"), "--tail", "2"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("RT60"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("octave bands"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("direct sound at 0 ms is left out"), std::string::npos) << text.out;
    HostResult json = runHost({"ir", path("ir2.wav"), "--tail", "2", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.out.rfind("{\n", 0), 0u) << json.out;
    std::vector<double> arrival = valuesOf(json.out, "firstArrival");
    ASSERT_EQ(arrival.size(), 2u);
    // The first wet sample of the written response, after the pre-delay and the tank's
    // shortest loop; the dry impulse at frame 0 does not count.
    Sound ir = readSound(path("ir2.wav"));
    int64_t first = 1;
    while (first < ir.frames() && ir.samples[static_cast<size_t>(2 * first)] == 0.0f) ++first;
    EXPECT_GT(first, rate / 50);
    EXPECT_NEAR(arrival[0], static_cast<double>(first) / rate, 1e-6);
    std::vector<double> rt60 = valuesOf(json.out, "rt60");
    ASSERT_EQ(rt60.size(), 16u);
    EXPECT_GT(rt60[0], 0.5);
    EXPECT_NE(json.out.find("\"directSoundLeftOut\": true"), std::string::npos);

    HostResult low =
        runHost({"ir", "-q", path("low.wav"), "--tail", "1", "--rate", "8000", "--json"});
    ASSERT_EQ(low.exitCode, 0) << low.err;
    std::vector<double> lowBands = valuesOf(low.out, "rt60");
    ASSERT_EQ(lowBands.size(), 16u);
    EXPECT_TRUE(std::isnan(lowBands[7]) && std::isnan(lowBands[6]))
        << low.out;  // 4k and 8k at 8 kHz
    EXPECT_FALSE(std::isnan(lowBands[5])) << low.out;
}

// A gated program never opens for one impulse: the response is empty and ir says so; a
// noise burst opens it and gives figures measured after the burst.
TEST_F(MeasurementTest, EmptyResponseIsNamedAndABurstMeasuresIt) {
    HostResult r = runHost(
        {"ir", path("g.wav"), "--program", "Gated drums", "--tail", "1", "--plot", path("g.png")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("the response is empty"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--burst"), std::string::npos) << r.err;
    HostResult b = runHost({"ir", path("b.wav"), "--program", "Gated drums", "--tail", "1",
                            "--burst", "200", "--json"});
    ASSERT_EQ(b.exitCode, 0) << b.err;
    EXPECT_EQ(b.err.find("empty"), std::string::npos) << b.err;
    EXPECT_NE(b.out.find("\"excitation\": \"burst\""), std::string::npos) << b.out;
    EXPECT_NEAR(valuesOf(b.out, "analysisStart")[0], 0.2, 1e-6);
    EXPECT_GT(valuesOf(b.out, "edt")[0], 0.0) << b.out;
    EXPECT_TRUE(std::isnan(valuesOf(b.out, "firstArrival")[0]));
}

// The picture's format follows its extension.
TEST_F(MeasurementTest, PlotsInEachFormat) {
    const char* cases[][2] = {
        {"p.png", "\x89PNG\r\n\x1a\n"}, {"p.svg", "<?xml"}, {"p.PDF", "%PDF-"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        HostResult r = runHost({"ir", "-q", path("ir.wav"), "--tail", "0.5", "--plot", path(c[0])});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::string bytes = readBytes(path(c[0]));
        EXPECT_EQ(bytes.compare(0, std::strlen(c[1]), c[1]), 0);
        EXPECT_GT(bytes.size(), 4000u);
    }
}

}  // namespace
