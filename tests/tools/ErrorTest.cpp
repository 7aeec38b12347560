// Every failure the user can meet: its exit code (1 command line, 2 processing), its one-line
// message, and no file left under the output's name or beside it.
#include "HostRun.h"
#include "SoundFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace {

// Runs the host program as a child with bad arguments, bad files or a write that cannot finish,
// then checks the exit code, the text on standard error and the contents of the scratch folder.
// The fixture puts the same eight entries into the folder before each test. The table test sends
// its rows through that one folder without a reset, so a stray file from an early row still shows
// in the listing at the end. The other tests cover links to the input, a write cut short, and the
// help and version calls that must succeed.
constexpr int rate = 44100;
const int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// Each entry made here serves at least one failure, and its name is part of the expected listing.
// A new entry must also be added to the list at the end of the table test, and to the count of
// nine in FailedWriteLeavesNoHalfFile.
class ErrorTest : public HostProgramTest {
protected:
    // The base fixture is set up first, because the entries below go into its scratch folder.
    void SetUp() override {
        HostProgramTest::SetUp();
        writeSound(path("in.wav"), testSignal(2, rate, 0.2, 61, wav16));
        // A program chunk is 288 bytes, as the round trip in EffectOptionsTest checks. These two
        // files miss that size by one byte on either side, so a size test that only looks for "too
        // short" or only for "too long" fails one of the rows.
        writeBytes(path("short.prog"), std::string(287, '\0'));
        writeBytes(path("long.prog"), std::string(289, '\0'));
        writeBytes(path("text.wav"), "this is not a sound file\n");
        // 600 samples over 6 channels make 100 whole frames. The file is a valid sound, so the
        // channel count is the only reason to refuse it.
        Sound six{wav16, 6, rate, std::vector<float>(600, 0.1f)};
        writeSound(path("six.wav"), six);
        std::filesystem::create_directory(path("sub"));
        writeBytes(path("readonly.wav"), "kept");
        // The content is written first and the mode changed afterwards, since 0444 takes away the
        // right to write.
        chmod(path("readonly.wav").c_str(), 0444);
        // An 8 KB file whose header claims the largest rate a header can hold.
        std::string fast = readBytes(path("in.wav")).substr(0, 8192);
        // In a plain WAV header the sample rate is a little-endian 32-bit number at bytes 24 to
        // 27. The bytes ff ff ff 7f read as 0x7fffffff, which is the 2147483647 Hz named in the
        // row for fast.wav.
        for (int i = 0; i < 4; ++i) fast[24 + i] = static_cast<char>(i < 3 ? 0xff : 0x7f);
        writeBytes(path("fast.wav"), fast);
    }
};

// One row of the table: a command line and the answer it must get.
struct ErrorCase {
    std::vector<std::string> arguments;  // "@" stands for the scratch folder
    int exitCode;
    // A part of the message is enough, because it is searched for anywhere in standard error. "@/"
    // is expanded here as it is in the arguments.
    const char* message;
};

// Rows that exit with 1 are wrong by their command line, and rows that exit with 2 fail on a file,
// a folder or the sound itself. Misspelt names come in two kinds: a near miss such as 'Hal' must
// get a suggestion, while 'Arena' must get the list of programs. The checks in the loop are
// EXPECT, so one failing row does not hide the rows after it.
TEST_F(ErrorTest, EachProblemHasItsCodeAndMessage) {
    // One case a row.
    // clang-format off
    const ErrorCase cases[] = {
        {{}, 1, "usage: lirandomere-host COMMAND"},
        {{"mix"}, 1, "unknown command 'mix'; commands are: render, programs"},
        {{"render", "@/in.wav"}, 1, "usage: render IN OUT"},
        {{"render", "--loud", "@/in.wav", "@/o.wav"}, 1, "unknown option --loud for render"},
        {{"render", "--tail"}, 1, "option --tail needs a value"},
        {{"render", "--tail", "long", "@/in.wav", "@/o.wav"}, 1, "--tail must be a number, not 'long'"},
        {{"render", "--block", "0", "@/in.wav", "@/o.wav"}, 1, "--block must be from 1"},
        {{"render", "--mode", "mix", "@/in.wav", "@/o.wav"}, 1, "--mode must be replace or add"},
        {{"render", "--program", "Arena", "@/in.wav", "@/o.wav"}, 1,
         "unknown program 'Arena'; programs are: \"Standard\", \"Small Box\", \"Room\", \"Hall\""},
        {{"render", "--program", "32", "@/in.wav", "@/o.wav"}, 1, "program index 32 is out of range"},
        {{"render", "--set", "Volume=0.5", "@/in.wav", "@/o.wav"}, 1,
         "unknown parameter 'Volume'; parameters are: \"Pre-Delay\", \"HPF\""},
        {{"render", "--set", "Decay=lots", "@/in.wav", "@/o.wav"}, 1,
         "the value of Decay must be a number, not 'lots'"},
        {{"render", "--set", "Decay=@1.5", "@/in.wav", "@/o.wav"}, 1,
         "Decay=@1.5 is outside the normalized range, 0 to 1"},
        {{"render", "--set", "Decay=@0x1", "@/in.wav", "@/o.wav"}, 1,
         "Decay=@0x1: after @ comes a normalized number from 0 to 1"},
        {{"render", "--set", "Decay=0x10", "@/in.wav", "@/o.wav"}, 1,
         "the value of Decay must be a number, not '0x10'"},
        {{"render", "--set", "Wet/Dry=70-40", "@/in.wav", "@/o.wav"}, 1,
         "Wet/Dry=70-40: the wet and the dry part must add up to 100"},
        {{"render", "--set", "Decay=20s", "@/in.wav", "@/o.wav"}, 1,
         "Decay=20s is outside its range, 26 ms to 11.63 s"},
        {{"render", "--set", "HPF=5Hz", "@/in.wav", "@/o.wav"}, 1, "HPF=5Hz is outside its range, 20 Hz to 10.0 kHz"},
        {{"render", "--set", "Decay=2Hz", "@/in.wav", "@/o.wav"}, 1, "the value of Decay is in s or ms, not Hz"},
        {{"render", "--set", "Gate=maybe", "@/in.wav", "@/o.wav"}, 1, "Gate takes on, off, 1 or 0, not 'maybe'"},
        {{"render", "--set", "Decya=0.5", "@/in.wav", "@/o.wav"}, 1, "unknown parameter 'Decya'; did you mean 'Decay'?"},
        {{"render", "--set", "S=50", "@/in.wav", "@/o.wav"}, 1,
         "parameter 'S' is ambiguous: it could be \"Sensitivity\" or \"Stereo mix\""},
        {{"render", "--set", "d=1s", "@/in.wav", "@/o.wav"}, 1,
         "parameter 'd' is ambiguous: it could be \"Decay\" or \"Damping\""},
        {{"render", "--program", "Hal", "@/in.wav", "@/o.wav"}, 1, "unknown program 'Hal'; did you mean 'Hall'?"},
        {{"rendr", "@/in.wav", "@/o.wav"}, 1, "unknown command 'rendr'; did you mean 'render'?"},
        {{"render", "--tial", "1", "@/in.wav", "@/o.wav"}, 1, "unknown option --tial for render; did you mean '--tail'?"},
        {{"render", "@/in.wav", "@/o.wav", "@/extra.wav"}, 1, "unexpected argument '@/extra.wav'; usage: render IN OUT"},
        {{"programs", "extra"}, 1, "unexpected argument 'extra'"},
        {{"render", "@/in.wav", "@/o.xyz"}, 1, "unknown output extension '.xyz'; known extensions: wav, wave, aiff"},
        {{"render", "@/in.wav", "@/o.raw"}, 1, "unknown output extension '.raw'"},
        {{"render", "--tail", "0x10", "@/in.wav", "@/o.wav"}, 1, "--tail must be a number, not '0x10'"},
        {{"render", "--gain", "0x1p2", "@/in.wav", "@/o.wav"}, 1, "--gain must be a number, not '0x1p2'"},
        {{"render", "@/in.wav", "@/o.opus"}, 2, "Opus takes 8000, 12000, 16000, 24000 or 48000 Hz, and the sound is at 44100 Hz"},
        {{"demo", "@/readonly.wav/demo"}, 2, "cannot make the folder @/readonly.wav/demo: @/readonly.wav is not a folder"},
        {{"render", "--save-program", "@/p", "--save-bank", "@/p", "@/in.wav", "@/o.wav"}, 1,
         "--save-program and --save-bank name the same file, @/p"},
        {{"render", "--save-bank", "@/o.wav", "@/in.wav", "@/o.wav"}, 1, "--save-bank and the output name the same file"},
        {{"render", "--save-program", "@/sub/../o.wav", "@/in.wav", "@/o.wav"}, 1,
         "--save-program and the output name the same file"},
        {{"ir", "--save-bank", "@/nowhere/b", "@/o.wav"}, 2, "cannot write @/nowhere/b: No such file"},
        {{"ir", "@/o.wav", "--plot", "@/nowhere/x.png"}, 2, "cannot write @/nowhere/x.png: No such file"},
        {{"ir", "-", "--plot", "-"}, 1, "--plot cannot write standard output (the figures or the sound go there)"},
        {{"ir", "@/o.wav", "--plot", "@/x.gif"}, 1, "--plot @/x.gif is not named as a picture: it must end in .png, .svg or .pdf"},
        {{"render", "--gain", "3", "--normalize", "@/in.wav", "@/o.wav"}, 1, "--gain and --normalize exclude each other"},
        {{"render", "--fade", "100", "@/in.wav", "@/o.wav"}, 1, "--fade fades out the end of a tail cut by --tail"},
        {{"render", "--fade", "900", "--tail", "0.5", "@/in.wav", "@/o.wav"}, 1, "--fade must not be longer than the tail"},
        {{"render", "--jobs", "2", "@/in.wav", "@/o.wav"}, 1, "--jobs renders several inputs into --output-dir DIR"},
        {{"render", "--output-dir", "@/none/wet", "@/in.wav"}, 1, "--output-dir @/none/wet does not exist, nor does its parent @/none"},
        {{"render", "--output-dir", "@/in.wav", "@/six.wav"}, 1, "--output-dir @/in.wav is not a folder"},
        {{"render", "@/fast.wav", "@/o.wav"}, 2, "@/fast.wav is at 2147483647 Hz; sample rates from 8000 to 768000 Hz"},
        {{"render", "@/in.wav", "@/readonly.wav"}, 2, "cannot write @/readonly.wav: Permission denied"},
        {{"render", "--set", "Decay", "@/in.wav", "@/o.wav"}, 1, "--set needs PARAM=VALUE"},
        {{"render", "--format", "mp9", "@/in.wav", "@/o.wav"}, 1, "unknown format 'mp9'; known formats: wav"},
        {{"render", "--bits", "12", "@/in.wav", "@/o.wav"}, 1, "--bits must be 8, 16, 24, 32"},
        {{"render", "@/missing.wav", "@/o.wav"}, 2, "cannot open input @/missing.wav: No such file"},
        {{"render", "@/sub", "@/o.wav"}, 2, "cannot open input @/sub: it is a folder"},
        {{"render", "@/text.wav", "@/o.wav"}, 2, "unsupported or damaged sound file @/text.wav"},
        {{"render", "@/six.wav", "@/o.wav"}, 2, "has 6 channels; only mono and stereo"},
        {{"render", "@/in.wav", "@/nowhere/o.wav"}, 2, "cannot write @/nowhere/o.wav: No such file"},
        {{"render", "@/in.wav", "@/sub"}, 2, "cannot write @/sub: it is a folder"},
        {{"render", "--load-program", "@/short.prog", "@/in.wav", "@/o.wav"}, 2,
         "the plug-in refused @/short.prog as a program (287 bytes)"},
        {{"render", "--load-program", "@/long.prog", "@/in.wav", "@/o.wav"}, 2,
         "the plug-in refused @/long.prog as a program (289 bytes)"},
        {{"render", "--load-bank", "@/short.prog", "@/in.wav", "@/o.wav"}, 2,
         "the plug-in refused @/short.prog as a bank (287 bytes)"},
        {{"render", "--load-bank", "@/none.bank", "@/in.wav", "@/o.wav"}, 2, "cannot open @/none.bank"},
        {{"programs", "--plugin", "@/text.wav"}, 2, "cannot load plug-in @/text.wav"},
        {{"ir", "--tail", "3000", "@/o.wav"}, 1, "an impulse response is at most 120 seconds long"},
        {{"ir", "--rate", "100", "@/o.wav"}, 1, "--rate must be from 8000 to 768000 Hz"},
        {{"render", "@/in.wav", "@/in.wav"}, 1, "the output @/in.wav is the input file"},
        {{"render", "@/in.wav", "@/sub/../in.wav"}, 1, "is the input file"},
        {{"render", "--save-bank", "@/in.wav", "@/in.wav", "@/o.wav"}, 1, "the output @/in.wav is the input file"},
    };
    // clang-format on
    for (const auto& c : cases) {
        std::vector<std::string> args;
        // Only the '@' is replaced and the slash stays, so with the folder /tmp/x the text
        // "@/in.wav" becomes "/tmp/x/in.wav". The search goes on behind the inserted folder name,
        // so a folder that itself contains "@/" is not expanded again. "Decay=@1.5" has no slash
        // after the '@' and passes unchanged.
        auto fill = [&](std::string s) {
            // "@/" is the scratch folder; a lone @ is --set's normalized form.
            for (size_t at = 0; (at = s.find("@/", at)) != std::string::npos; at += folder.size())
                s.replace(at, 1, folder);
            return s;
        };
        for (const auto& a : c.arguments) args.push_back(fill(a));
        // The host reports the paths it was given, so the expected text needs the same expansion
        // as the arguments.
        std::string expected = fill(c.message);
        // Names the row in the output of a failed check, since the rows share the same lines of
        // code.
        SCOPED_TRACE(expected);
        HostResult r = runHost(args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
        // One line, and nothing written.
        if (!c.arguments.empty()) {
            // Counting newlines makes sure that the message ends its line and that nothing follows
            // it, such as a second error or the usage text. The row without arguments is left out
            // of this count.
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
        // Checked after each row, so that a leftover is reported with the row that made it.
        EXPECT_FALSE(exists(path("o.wav")));
    }
    // Catches what the check for o.wav cannot see: outputs under other names, such as o.opus, p or
    // x.gif, and temporary files. The comparison depends on order, so the names stand here sorted.
    EXPECT_EQ(listing(),
              (std::vector<std::string>{"fast.wav", "in.wav", "long.prog", "readonly.wav",
                                        "short.prog", "six.wav", "sub", "text.wav"}));
    // Two rows aim at this file, one as the output of a render and one as the parent of a demo
    // folder. The listing shows only that the name is still there, so the content is compared too.
    EXPECT_EQ(readBytes(path("readonly.wav")), "kept");
}

// The input is safe also when the output names it through a link.
TEST_F(ErrorTest, InputIsNeverOverwrittenThroughALink) {
    std::string before = readBytes(path("in.wav"));
    ASSERT_EQ(symlink(path("in.wav").c_str(), path("sym.wav").c_str()), 0);
    // A hard link is a second name for the same file and has no target to resolve. Comparing
    // resolved paths would find the symbolic link but miss this one, so the host has to compare
    // the identity of the files.
    ASSERT_EQ(link(path("in.wav").c_str(), path("hard.wav").c_str()), 0);
    for (const char* out : {"sym.wav", "hard.wav"}) {
        HostResult r = runHost({"render", path("in.wav"), path(out)});
        EXPECT_EQ(r.exitCode, 1) << out;
        EXPECT_NE(r.err.find("is the input file"), std::string::npos) << r.err;
    }
    // Both links lead to the same data, so one read through the first name shows a write made
    // through either of them.
    EXPECT_EQ(readBytes(path("in.wav")), before);
}

// A write that fails half-way (the file size limit here) leaves the old file under the
// output's name untouched and no temporary file behind.
TEST_F(ErrorTest, FailedWriteLeavesNoHalfFile) {
    writeBytes(path("o.wav"), "previous render");
    // A process that exceeds the file size limit is normally killed by the signal XFSZ. Ignoring
    // the signal, which a child process inherits, turns this into a write error that the host can
    // report. The limit of 64 blocks is at most 64 KiB with the usual block sizes of 512 or 1024
    // bytes, and 2 s of tail at 44100 Hz is 88200 frames, which is too much even at one byte a
    // frame.
    HostResult r = runHost({"render", "--tail", "2", path("in.wav"), path("o.wav")},
                           "trap '' XFSZ; ulimit -f 64;");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("cannot write " + path("o.wav")), std::string::npos) << r.err;
    EXPECT_EQ(readBytes(path("o.wav")), "previous render");
    // Nine is the eight entries from SetUp plus the old o.wav.
    EXPECT_EQ(listing().size(), 9u) << "a temporary file was left behind";
}

TEST_F(ErrorTest, HelpAndVersionSucceed) {
    HostResult r = runHost({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    // The spaces on both sides make the search match a listed command and not a part of a word:
    // "ir" alone would also be found in "dir".
    for (const char* command : {"render", "programs", "params", "ir", "demo"})
        EXPECT_NE(r.out.find(std::string("  ") + command + " "), std::string::npos) << r.out;
    r = runHost({"render", "--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("--save-bank FILE"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--dry-run"), std::string::npos);
    r = runHost({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    // With a start position of 0, rfind can match only at the very beginning, so this tests the
    // prefix. The version after it is left open.
    EXPECT_EQ(r.out.rfind("lirandomere-host ", 0), 0u) << r.out;
}

}  // namespace
