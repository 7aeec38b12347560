// ir OUT: the effect's answer to a single impulse, optionally drawn as a picture.
#include "tools/BlockRenderer.h"
#include "tools/CommandLine.h"
#include "tools/EffectSetup.h"
#include "tools/HostCommand.h"
#include "tools/ImpulsePlot.h"
#include "tools/OutputFormat.h"
#include "tools/PendingFile.h"
#include "hostkit/HostedEffect.h"
#include "tools/RenderSettings.h"
#include "tools/SoundFileWriter.h"
#include "tools/ToolError.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr int defaultImpulseRate = 44100;
constexpr int impulseChannels = 2;
// The response is held in memory and drawn whole; longer ones are not impulse responses.
constexpr double longestImpulseSeconds = 120.0;

// Arguments are checked first and the plug-in is loaded after, so a bad rate or format is reported
// without loading it. The response is then rendered once in memory, and both the sound file and
// the picture are made from that same buffer.
int runIr(const CommandLine& line) {
    line.expectPositional(1, 1);
    const std::string& outPath = line.positional()[0];
    RenderSettings settings = readRenderSettings(line);
    int rate = defaultImpulseRate;
    if (line.has("--rate")) {
        long r = parseInteger(line.value("--rate"), "--rate");
        // The range is tested while the number is still a long, so the narrowing to int below
        // cannot change it.
        if (r < 8000 || r > 384000) throw usageError("--rate must be from 8000 to 384000 Hz");
        rate = static_cast<int>(r);
    }
    // An impulse response wants the resolution of floats where the container has them.
    int format = chooseOutputFormat(SF_FORMAT_WAV | SF_FORMAT_FLOAT, outPath,
                                    line.value("--format"), line.value("--bits"), impulseChannels);

    std::unique_ptr<HostedEffect> host = loadPlugin(line);
    // Only the loaded plug-in can tell whether it replaces, so this check cannot join the earlier
    // ones.
    if (settings.replacing && !host->canReplace())
        throw processingError("the plug-in cannot replace its output; use --mode add");
    applyEffectOptions(*host, line);
    // Comes after applyEffectOptions because the default length follows the decay time, which the
    // chosen program can change.
    double seconds = line.has("--tail") ? settings.tailSeconds : defaultTailSeconds(*host);
    if (seconds > longestImpulseSeconds)
        throw usageError("an impulse response is at most 120 seconds long; --tail asked for " +
                         line.value("--tail"));
    // Rounded to whole frames: 2.5 seconds at 44100 Hz is 110250.
    int64_t tailFrames = std::llround(seconds * rate);

    // One frame of input: a sample of 1.0 for each of the two channels.
    std::vector<float> impulse(impulseChannels, 1.0f);
    std::vector<float> response = renderInMemory(*host, impulse, impulseChannels, rate,
                                                 settings.blockFrames, settings.replacing,
                                                 tailFrames);
    writeSoundFile(outPath, format, impulseChannels, rate, response);
    if (!line.has("--quiet")) std::printf("%s\n", outPath.c_str());
    if (line.has("--plot")) {
        // The title is the name of the program current after the render.
        writeImpulsePlot(line.value("--plot"), response, impulseChannels, rate,
                         host->programNameAt(host->currentProgram()));
        if (!line.has("--quiet")) std::printf("%s\n", line.value("--plot").c_str());
    }
    return exitSuccess;
}

// Joins the two shared option lists with the four options added here. An option that runIr reads
// has to be in one of these places to be part of the command's table.
std::vector<OptionRule> irOptions() {
    std::vector<OptionRule> o = effectOptions();
    std::vector<OptionRule> own = renderSettingOptions();
    o.insert(o.end(), own.begin(), own.end());
    o.push_back({"--rate", "HZ", false});
    o.push_back({"--plot", "OUT.png", false});
    o.push_back({"--format", "NAME", false});
    o.push_back({"--bits", "N", false});
    return o;
}

} // namespace

// A const object at namespace scope is private to its source file by default; this declaration
// gives it external linkage so that other files can refer to it.
extern const HostCommand irCommand;
// The option list is built by a call during static initialisation. The order of that between
// source files is not fixed, so irOptions and the functions it calls must not depend on globals
// set up elsewhere.
const HostCommand irCommand{
    "ir",
    "write the impulse response, and optionally a picture of it",
    "ir OUT.wav [--program NAME|INDEX] [--plot OUT.png] [options]",
    "Feeds one full-scale sample into both inputs and writes what comes out (float samples\n"
    "by default) for the length of the reverb tail.\n"
    "\n"
    "  --plot OUT.png         also draw the waveform and the decay curve in dB\n"
    "  --tail SECONDS         length after the impulse (default: from the decay time)\n"
    "  --rate HZ              sample rate (default 44100)\n"
    "  --block N              frames per processing block (default 512)\n"
    "  --mode replace|add     replace includes the dry impulse; add gives the reverb alone\n"
    "  --format NAME, --bits N  output container and samples, as for render\n"
    "  --quiet, -q            print nothing\n",
    irOptions(),
    runIr,
};
