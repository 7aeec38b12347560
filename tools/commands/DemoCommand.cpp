// demo [DIR]: a built-in test signal through a few factory programs, with pictures.
#include "tools/render/BlockRenderer.h"
#include "tools/commands/CommandLine.h"
#include "tools/render/DemoSignal.h"
#include "tools/render/EffectSetup.h"
#include "tools/commands/HostCommand.h"
#include "tools/analysis/ImpulsePlot.h"
#include "hostkit/HostedEffect.h"
#include "tools/audiofile/OutputFile.h"
#include "tools/audiofile/SoundFileWriter.h"
#include "tools/support/ToolError.h"

#include <sndfile.h>

#include <cctype>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* defaultDemoFolder = "demo-out";
constexpr int demoBlockFrames = 512;
constexpr const char* demoPrograms[] = {"Standard", "Room",      "Hall",
                                        "Plate",    "Cathedral", "Gated drums"};
constexpr int demoFormat = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
// Responses are kept as floats because 16-bit samples would round the quiet end of a decay to a
// few coarse steps or to silence.
constexpr int impulseFormat = SF_FORMAT_WAVEX | SF_FORMAT_FLOAT;

// "Gated drums" becomes "gated-drums": a file name without spaces or capitals.
std::string slug(const std::string& name) {
    std::string s;
    for (unsigned char c : name) {
        // The loop variable is unsigned because isalnum and tolower are undefined for negative
        // values, which a plain char may hold for bytes beyond ASCII.
        if (std::isalnum(c))
            s += static_cast<char>(std::tolower(c));
        else if (!s.empty() && s.back() != '-')
            s += '-';
    }
    while (!s.empty() && s.back() == '-') s.pop_back();
    // A name without a letter or digit would leave nothing to call the file. Runs of other
    // characters give one hyphen: "A / B" becomes "a-b".
    return s.empty() ? "program" : s;
}

// The demo's programs the plug-in has, by index; program 0 when it has none of them.
std::vector<int> chosenPrograms(HostedEffect& host) {
    std::vector<int> chosen;
    // A name that findProgram rejects with a ToolError is skipped, so one missing program does not
    // end the demo. The indices come out in the order of demoPrograms, not of the bank.
    for (const char* name : demoPrograms) {
        try {
            chosen.push_back(findProgram(host, name));
        } catch (const ToolError&) {
        }
    }
    // With an empty bank the list stays empty, and the demo then writes dry.wav alone.
    if (chosen.empty() && host.programCount() > 0) chosen.push_back(0);
    return chosen;
}

int runDemo(const CommandLine& line) {
    line.expectPositional(0, 1);
    std::string folder = line.positional().empty() ? defaultDemoFolder : line.positional()[0];
    makeOutputFolder(folder);

    // Loading comes before the first sound file is written, so a load that throws leaves no
    // dry.wav behind.
    std::unique_ptr<HostedEffect> host = loadPlugin(line);
    std::vector<float> dry = makeDemoSignal();
    std::string dryPath = folder + "/dry.wav";
    writeSoundFile(dryPath, demoFormat, demoChannels, demoSampleRate, dry);
    const bool quiet = line.has("--quiet");
    if (!quiet) std::printf("%s\n", dryPath.c_str());

    for (int program : chosenPrograms(*host)) {
        // The selection must come first: the name, the tail length and both renders below are
        // meant for this program.
        host->selectProgram(program);
        std::string name = host->programNameAt(program);
        char prefix[8];
        // Program 3 gives "03-". The index keeps files apart when two names reduce to the same
        // slug, and eight bytes hold up to six digits, the hyphen and the terminator.
        std::snprintf(prefix, sizeof prefix, "%02d-", program);
        std::string stem = folder + "/" + prefix + slug(name);
        // Seconds become whole frames, rounded to the nearest: at 44100 Hz a tail of 2.5 s is
        // 110250 frames.
        int64_t tail = std::llround(defaultTailSeconds(*host) * demoSampleRate);

        std::vector<float> wet = renderInMemory(*host, dry, demoChannels, demoSampleRate,
                                                demoBlockFrames, host->canReplace(), tail);
        writeSoundFile(stem + ".wav", demoFormat, demoChannels, demoSampleRate, wet);
        // One frame with a full-scale sample in each channel; the tail supplies the rest of the
        // response's length.
        std::vector<float> impulse(demoChannels, 1.0f);
        std::vector<float> response = renderInMemory(*host, impulse, demoChannels, demoSampleRate,
                                                     demoBlockFrames, host->canReplace(), tail);
        writeSoundFile(stem + "-ir.wav", impulseFormat, demoChannels, demoSampleRate, response);
        // The dry impulse at frame 0 is not part of the reverberation measured.
        ResponseFigures figures =
            measureResponse(response, demoChannels, demoSampleRate, 1, host->canReplace(), false);
        writeImpulsePlot(stem + "-ir.png", response, demoChannels, demoSampleRate, name, figures);
        // Paths are printed once all three files of the program are written, so a failure midway
        // does not announce files that do not exist.
        if (!quiet)
            std::printf("%s.wav  (%s)\n%s-ir.wav\n%s-ir.png\n", stem.c_str(), name.c_str(),
                        stem.c_str(), stem.c_str());
    }
    if (!quiet) std::printf("demo files are in %s\n", folder.c_str());
    return exitSuccess;
}

}  // namespace

// A const object at namespace scope is private to its source file by default; this declaration
// gives it external linkage, without which CommandTable.cpp could not link to it.
extern const HostCommand demoCommand;
const HostCommand demoCommand{
    "demo",
    "render a built-in test signal through a few factory programs",
    "demo [DIR] [--plugin PATH]",
    "Makes a short stereo test signal at 44.1 kHz (drum hits and a tone phrase), writes it as\n"
    "DIR/dry.wav and renders it through several factory programs into DIR (default\n"
    "demo-out), each with its impulse response and a picture of it. Prints every path.\n"
    "\n"
    "  --plugin PATH          plug-in to load (default: lirandomere.so beside this program,\n"
    "                         else the installed one)\n"
    "  --quiet, -q            print nothing\n",
    {{"--plugin", "PATH", false}},
    runDemo,
};
