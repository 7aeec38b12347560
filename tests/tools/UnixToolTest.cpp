// The host program as a Unix tool: pipes in and out, many files at once, mono made stereo,
// a faded tail, clipping warned of, gain and normalizing, quiet everywhere.
#include "HostRun.h"
#include "SoundFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

// Tests derive frame counts from this rate: rate / 10 is 4410 frames, or 100 ms, and rate / 20 is
// 2205 frames, or 50 ms.
constexpr int rate = 44100;
const int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
const int wavFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

class UnixToolTest : public HostProgramTest {};

// Standard input and output through real pipes give the samples a file render gives.
TEST_F(UnixToolTest, PipesInAndOutMatchAFileRender) {
    // Float samples in and out let the cases below be compared with this file render exactly, with
    // no rounding to allow for.
    writeSound(path("in.au"), testSignal(2, rate, 0.3, 91, SF_FORMAT_AU | SF_FORMAT_FLOAT));
    ASSERT_EQ(runHost({"render", "-q", "--tail", "0.3", path("in.au"), path("file.au")}).exitCode,
              0);
    // $HOST is left for the shell to expand. The quiet flag and tail repeat those of the file
    // render above, since another tail would change the samples compared.
    const std::string host = "\"$HOST\" render -q --tail 0.3 ";
    struct {
        std::string command;
        const char* out;
    } cases[] = {
        {"cat " + shellQuoted(path("in.au")) + " | " + host + "- " + shellQuoted(path("a.au")),
         "a.au"},
        {host + shellQuoted(path("in.au")) + " - | cat > " + shellQuoted(path("b.au")), "b.au"},
        {"cat " + shellQuoted(path("in.au")) + " | " + host + "- - | cat > " +
             shellQuoted(path("c.au")),
         "c.au"},
        {host + "--format flac " + shellQuoted(path("in.au")) + " - | cat > " +
             shellQuoted(path("d.flac")),
         "d.flac"},
    };
    Sound reference = readSound(path("file.au"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        HostResult r = runShell(c.command);
        // Unless the shell sets pipefail, a pipeline's status is that of its last command. Where
        // cat comes last, it is therefore the sound read back below that tests the host program.
        ASSERT_EQ(r.exitCode, 0) << r.err;
        Sound got = readSound(path(c.out));
        ASSERT_EQ(got.channels, 2);
        // FLAC stores integers, here 24 bits, so its samples cannot equal the float reference bit
        // for bit. Only the format and the length are compared.
        if (std::string(c.out) == "d.flac") {
            EXPECT_EQ(got.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
            EXPECT_EQ(got.frames(), reference.frames());
        } else {
            EXPECT_EQ(got.format & SF_FORMAT_TYPEMASK, SF_FORMAT_AU);
            EXPECT_TRUE(got.samples == reference.samples) << "differs from the file render";
        }
    }
    // From a pipe the length is unknown: a WAV output starts as RF64, in case it passes 4 GiB,
    // and ends as plain WAV when it does not.
    HostResult w = runShell(host + "--dry-run " + shellQuoted(path("in.au")) + " - | " + host +
                            "- " + shellQuoted(path("e.wav")));
    ASSERT_EQ(w.exitCode, 0) << w.err;
    EXPECT_EQ(w.err, "") << "a stream of unknown length is no cut-off file";
    // The room kept for the 64-bit sizes is what a downgraded RF64 file shows.
    EXPECT_EQ(readBytes(path("e.wav")).substr(12, 4), "JUNK");
    Sound wav = readSound(path("e.wav"));
    EXPECT_EQ(wav.format, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT);  // float WAV, extensible header
    EXPECT_TRUE(wav.samples == reference.samples);
    // WAV needs seeking: a pipe cannot take it, and says why.
    HostResult r =
        runShell(host + "--format wav " + shellQuoted(path("in.au")) + " - | cat > /dev/null");
    // The message is checked rather than the exit code, which cat at the end of the pipeline would
    // normally supply.
    EXPECT_NE(r.err.find("WAV cannot be written to a pipe here: give a file"), std::string::npos)
        << r.err;
}

// Several inputs at once, two at a time, give what one render after the other gives; a
// file that fails is reported and the others are still written.
TEST_F(UnixToolTest, SeveralInputsWithJobsMatchOneByOne) {
    // Separate directories let both ways of rendering use the same leaf names, so the results pair
    // up by name.
    std::filesystem::create_directory(path("out"));
    std::filesystem::create_directory(path("one"));
    std::vector<std::string> inputs;
    for (int i = 0; i < 4; ++i) {
        std::string name = path("in" + std::to_string(i) + ".wav");
        // Channels alternate 1, 2, 1, 2 and the signal arguments differ for each file, so outputs
        // swapped between jobs would not match.
        writeSound(name, testSignal(1 + i % 2, rate, 0.2 + 0.05 * i, 92u + i, wav16));
        inputs.push_back(name);
    }
    std::vector<std::string> args = {"render", "-q", "--program", "Hall", "--tail", "0.4"};
    for (const auto& in : inputs) {
        // The part after the last slash. Without a slash, npos + 1 wraps to 0 and the whole name
        // is kept.
        std::string leaf = in.substr(in.find_last_of('/') + 1);
        std::vector<std::string> single = args;
        single.insert(single.end(), {in, path("one/" + leaf)});
        ASSERT_EQ(runHost(single).exitCode, 0);
    }
    std::vector<std::string> many = args;
    many.insert(many.end(), inputs.begin(), inputs.end());
    many.insert(many.end(), {"--output-dir", path("out"), "--jobs", "2"});
    HostResult r = runHost(many);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const auto& in : inputs) {
        std::string leaf = in.substr(in.find_last_of('/') + 1);
        // Whole files are compared, so headers must agree as well as samples.
        EXPECT_EQ(readBytes(path("out/" + leaf)), readBytes(path("one/" + leaf))) << leaf;
    }

    writeBytes(path("bad.wav"), "not a sound file");
    // Clears the first batch's results. Otherwise in0.wav and in1.wav would already exist, and
    // finding them below would prove nothing about this run.
    std::filesystem::remove_all(path("out"));
    std::filesystem::create_directory(path("out"));
    many = args;
    // The damaged file sits between two good ones: in1.wav can only appear if the run goes on past
    // the failure.
    many.insert(many.end(), {inputs[0], path("bad.wav"), inputs[1], "--output-dir", path("out")});
    r = runHost(many);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(path("bad.wav") + ": unsupported or damaged sound file"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("1 of 3 files failed"), std::string::npos) << r.err;
    EXPECT_TRUE(exists(path("out/in0.wav")));
    EXPECT_TRUE(exists(path("out/in1.wav")));
    EXPECT_FALSE(exists(path("out/bad.wav")));
}

// --stereo feeds the mono input to both of the effect's inputs.
TEST_F(UnixToolTest, StereoFromMono) {
    Sound mono = testSignal(1, rate, 0.3, 93, wavFloat);
    Sound both{wavFloat, 2, rate, {}};
    // Each mono sample becomes a frame of two equal samples, so a, b turns into a, a, b, b.
    for (float v : mono.samples) both.samples.insert(both.samples.end(), {v, v});
    writeSound(path("mono.wav"), mono);
    writeSound(path("both.wav"), both);
    ASSERT_EQ(
        runHost({"render", "-q", "--tail", "0.5", "--stereo", path("mono.wav"), path("a.wav")})
            .exitCode,
        0);
    ASSERT_EQ(runHost({"render", "-q", "--tail", "0.5", path("both.wav"), path("b.wav")}).exitCode,
              0);
    Sound a = readSound(path("a.wav"));
    EXPECT_EQ(a.channels, 2);
    EXPECT_EQ(a.samples, readSound(path("b.wav")).samples);
}

// --fade leaves everything before its last MS alone, then falls to silence.
TEST_F(UnixToolTest, FadeOutAtTheEndOfTheTail) {
    writeSound(path("in.wav"), testSignal(2, rate, 0.2, 94, wavFloat));
    // This render and the next differ only in --fade, so the plain one shows what each faded
    // sample was before the fade.
    ASSERT_EQ(
        runHost({"render", "-q", "--tail", "0.5", path("in.wav"), path("plain.wav")}).exitCode, 0);
    ASSERT_EQ(runHost({"render", "-q", "--tail", "0.5", "--fade", "100", path("in.wav"),
                       path("faded.wav")})
                  .exitCode,
              0);
    Sound plain = readSound(path("plain.wav")), faded = readSound(path("faded.wav"));
    ASSERT_EQ(plain.frames(), faded.frames());
    // The fade of 100 ms covers the last 44100 / 10 = 4410 frames.
    const int64_t fadeStart = plain.frames() - rate / 10;
    // The index counts interleaved samples, two to a frame: samples 2k and 2k + 1 belong to frame
    // k, hence i / 2 below.
    for (int64_t i = 0; i < plain.frames() * 2; ++i) {
        float p = plain.samples[static_cast<size_t>(i)], f = faded.samples[static_cast<size_t>(i)];
        if (i / 2 < fadeStart)
            ASSERT_EQ(f, p) << "frame " << i / 2;
        else
            ASSERT_LE(std::fabs(f), std::fabs(p) + 1e-9f) << "frame " << i / 2;
    }
    // The first channel's sample 2205 frames into the fade, where the gain should be one half. The
    // margin is 2 percent of the sample, plus a tiny constant for samples near zero. An
    // equal-power curve, at about 0.71 there, would not fit.
    const size_t middle = static_cast<size_t>(2 * (fadeStart + rate / 20));
    EXPECT_NEAR(faded.samples[middle], 0.5f * plain.samples[middle],
                0.02f * std::fabs(plain.samples[middle]) + 1e-7f);
    // Exactly zero is required: the fade has to arrive at silence on the last frame, not one step
    // after it.
    EXPECT_EQ(faded.samples.back(), 0.0f);
}

// A hot input through an even mix passes full scale: a 16-bit output clips, and says how
// much; --gain and --normalize bring it back.
TEST_F(UnixToolTest, ClippingIsCountedAndGainAndNormalizeAvoidIt) {
    Sound hot = testSignal(2, rate, 0.3, 95, wavFloat);
    // Amplifies, then limits to full scale, so 0.5 becomes 1.25 and then 1.0. The input itself
    // never exceeds full scale; anything above it in the output comes from the render.
    for (float& v : hot.samples) v = std::clamp(v * 2.5f, -1.0f, 1.0f);
    writeSound(path("hot.wav"), hot);
    std::vector<std::string> base = {"render",        "-q",           "--tail", "0.3", "--set",
                                     "Wet/Dry=50-50", path("hot.wav")};
    // Copies the base arguments on each call, so extra options from one render do not carry over
    // to the next. The extras follow the input and output names.
    auto render = [&](std::vector<std::string> extra, const std::string& out) {
        std::vector<std::string> args = base;
        args.push_back(path(out));
        args.insert(args.end(), extra.begin(), extra.end());
        return runHost(args);
    };
    // Float output keeps values above 1.0, so this render serves as the measure of what a 16-bit
    // output has to clip.
    HostResult f = render({"--bits", "float"}, "float.wav");
    ASSERT_EQ(f.exitCode, 0) << f.err;
    EXPECT_EQ(f.err, "") << "float output does not clip";
    Sound reference = readSound(path("float.wav"));
    int64_t over = 0;
    float peak = 0.0f;
    for (float v : reference.samples) {
        // The comparison adds 0 or 1. A sample at exactly full scale is not counted, and each
        // channel's sample counts separately.
        over += std::fabs(v) > 1.0f;
        peak = std::max(peak, std::fabs(v));
    }
    // Without samples over full scale, the warning checks below would have nothing to test.
    ASSERT_GT(over, 0) << "the fixture does not clip";
    char expected[160];
    // Builds the warning from the float render's own count and peak. A peak of 1.5, for example,
    // prints as +3.5 dBFS, since 20 * log10(1.5) is about 3.52.
    std::snprintf(expected, sizeof expected,
                  "clipped %lld samples (peak %+.1f dBFS); lower the input",
                  static_cast<long long>(over), 20.0 * std::log10(peak));
    HostResult r = render({"--bits", "16"}, "int.wav");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.err.find(std::string("warning: ") + path("int.wav") + ": " + expected),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("--bits float"), std::string::npos);

    // A gain of -12 dB multiplies by 10^(-0.6), about 0.251, so a peak of 1.5 would come out near
    // 0.377. Empty error output shows that no clipping warning was given.
    r = render({"--bits", "16", "--gain", "-12"}, "quiet.wav");
    EXPECT_EQ(r.err, "");
    Sound quiet = readSound(path("quiet.wav"));
    float quietPeak = 0.0f;
    for (float v : quiet.samples) quietPeak = std::max(quietPeak, std::fabs(v));
    // The margin of 0.001 is far wider than a 16-bit step, about 0.00003.
    EXPECT_NEAR(quietPeak, peak * std::pow(10.0f, -12.0f / 20.0f), 1e-3f);

    for (const char* level : {"", "=-6"}) {
        SCOPED_TRACE(level);
        r = render({"--bits", "float", std::string("--normalize") + level}, "norm.wav");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        Sound norm = readSound(path("norm.wav"));
        float normPeak = 0.0f;
        for (float v : norm.samples) normPeak = std::max(normPeak, std::fabs(v));
        // The expected peak follows the option's form: a level that begins with '=' expects -6
        // dBFS, and the bare option expects -1.
        EXPECT_NEAR(20.0 * std::log10(normPeak), *level ? -6.0 : -1.0, 1e-4);
        EXPECT_EQ(norm.frames(), reference.frames());
    }
    // Exact equality also rules out leftover temporary files. norm.wav appears once because the
    // second pass of the loop replaces the first one's output.
    EXPECT_EQ(listing(), (std::vector<std::string>{"float.wav", "hot.wav", "int.wav", "norm.wav",
                                                   "quiet.wav"}));
}

// -q and --quiet are taken by every command.
TEST_F(UnixToolTest, QuietIsAcceptedEverywhere) {
    // Each argument list is taken by value because the loop below rewrites its entries.
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"programs", "-q"},
             {"params", "--quiet"},
             {"demo", "-q", "@demo"},
             {"ir", "-q", "@ir.wav", "--tail", "0.1"},
             {"editor", "-q", "@panel.png"},
             {"validate", "-q", "--quick", "--only", "dispatcher"}}) {
        // A leading '@' marks a file name to be placed in the test's directory, so "@ir.wav"
        // becomes path("ir.wav").
        for (auto& a : args)
            if (a[0] == '@') a = path(a.substr(1));
        SCOPED_TRACE(args[0]);
        HostResult r = runHost(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "") << "quiet prints nothing";
    }
}

// validate --help names every check validate runs (an unknown check's message lists them).
TEST_F(UnixToolTest, ValidateHelpNamesEveryCheck) {
    // A check name that does not exist makes the program list the real ones, so this test needs no
    // list of its own to keep up to date.
    HostResult unknown = runHost({"validate", "--only", "no-such-check"});
    const std::string listed = "checks are: ";
    const size_t at = unknown.err.find(listed);
    ASSERT_NE(at, std::string::npos) << unknown.err;
    std::string names = unknown.err.substr(at + listed.size());
    // Keeps the rest of that line only. If no newline follows, find gives npos and the whole text
    // stays.
    names = names.substr(0, names.find('\n'));
    HostResult help = runHost({"validate", "--help"});
    std::string text = help.out;
    // Help text may wrap anywhere between words. With newlines turned into spaces, a name at the
    // start of a line still has the leading space searched for below.
    std::replace(text.begin(), text.end(), '\n', ' ');
    // Splits at ", ": from "a, bc" it takes "a", moves to index 3 and takes "bc". For the last
    // name comma is npos, so substr runs to the end and from is set to the size, which ends the
    // loop.
    for (size_t from = 0; from < names.size();) {
        size_t comma = names.find(", ", from);
        const std::string name = names.substr(from, comma - from);
        // The space before and the comma or period after make the whole name match: "input" is not
        // found inside "bad-input,".
        EXPECT_TRUE(text.find(" " + name + ",") != std::string::npos ||
                    text.find(" " + name + ".") != std::string::npos)
            << name << " in:\n"
            << help.out;
        from = comma == std::string::npos ? names.size() : comma + 2;
    }
}

}  // namespace
