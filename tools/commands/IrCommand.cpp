// ir OUT: the effect's answer to a single impulse (or a noise burst), what it measures, and
// optionally a picture of it; ir --measure IN: the same figures of a response on file.
#include "tools/render/BlockRenderer.h"
#include "tools/commands/CommandLine.h"
#include "tools/render/EffectSetup.h"
#include "tools/commands/HostCommand.h"
#include "tools/analysis/ImpulsePlot.h"
#include "tools/audiofile/OutputFormat.h"
#include "tools/audiofile/PendingFile.h"
#include "hostkit/HostedEffect.h"
#include "tools/render/RenderSettings.h"
#include "tools/analysis/ResponseFigures.h"
#include "tools/audiofile/SoundFileReader.h"
#include "tools/audiofile/SoundFileWriter.h"
#include "tools/support/ToolError.h"

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

constexpr int defaultImpulseRate = 44100;
constexpr int impulseChannels = 2;
// The response is held in memory and drawn whole; longer ones are not impulse responses.
constexpr double longestImpulseSeconds = 120.0;
constexpr double longestBurstMs = 10000.0;
// The burst's level: loud enough to open any gate, with room for the wet part on top.
constexpr float burstLevel = 0.5f;
constexpr uint32_t burstSeed = 0x2545F491u;

// The same noise on every run, and a different one per channel.
std::vector<float> noiseBurst(int64_t frames, int channels) {
    std::vector<float> burst(static_cast<size_t>(frames * channels));
    uint32_t state = burstSeed;
    for (float& v : burst) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        v = burstLevel * (static_cast<float>(state) / 2147483648.0f - 1.0f);
    }
    return burst;
}

// rendered: the response is ir's own, so a gate an impulse never opened can be opened by a
// burst; a response on file is what it is.
void report(const CommandLine& line, const ResponseFigures& figures, const std::string& program,
            bool toStdout, bool rendered) {
    std::FILE* to = toStdout ? stdout : stderr;
    if (line.has("--json")) {
        std::fputs(figuresJson(figures, program).c_str(), to);
    } else if (!line.has("--quiet")) {
        std::fputs(figuresText(figures).c_str(), to);
    }
    if (figures.empty)
        std::fprintf(
            stderr,
            "lirandomere-host: warning: the response is empty: nothing came after the %s%s\n",
            !rendered       ? "start"
            : figures.burst ? "burst"
                            : "impulse",
            !rendered || figures.burst ? ""
                                       : " (a gate that a single impulse never opens stays "
                                         "shut); measure with a noise burst instead: --burst 200");
}

int measureFile(const CommandLine& line) {
    line.expectPositional(0, 0);
    const std::string inPath = line.value("--measure");
    const std::string plot = line.value("--plot");
    if (!plot.empty()) checkPlotPath(plot);
    SoundFileReader reader(inPath);
    std::vector<float> samples;
    std::vector<float> block(static_cast<size_t>(4096 * reader.channels()));
    const double longest = longestImpulseSeconds * reader.sampleRate();
    for (int64_t got; (got = reader.read(block.data(), 4096)) > 0;) {
        samples.insert(samples.end(), block.begin(), block.begin() + got * reader.channels());
        if (static_cast<double>(samples.size()) / reader.channels() > longest)
            throw processingError(inPath + " is longer than 120 seconds; not an impulse response");
    }
    // A response that opens with sound on its very first frame carries the dry impulse
    // there, as ir writes one in replace mode: it is left out as ir leaves it out, so that
    // the figures are the ones ir printed. One that opens silent is measured whole.
    bool direct = false;
    for (int c = 0; c < reader.channels() && c < static_cast<int>(samples.size()); ++c)
        if (samples[static_cast<size_t>(c)] != 0.0f) direct = true;
    ResponseFigures figures = measureResponse(samples, reader.channels(), reader.sampleRate(),
                                              direct ? 1 : 0, direct, false);
    report(line, figures, inPath, true, false);
    if (!plot.empty())
        writeImpulsePlot(plot, samples, reader.channels(), reader.sampleRate(), inPath, figures);
    return exitSuccess;
}

int runIr(const CommandLine& line) {
    if (line.has("--measure")) return measureFile(line);
    line.expectPositional(1, 1);
    const std::string& outPath = line.positional()[0];
    RenderSettings settings = readRenderSettings(line);
    int rate = defaultImpulseRate;
    if (line.has("--rate")) {
        long r = parseInteger(line.value("--rate"), "--rate");
        if (r < lowestSampleRate || r > highestSampleRate)
            throw usageError("--rate must be from 8000 to 768000 Hz");
        rate = static_cast<int>(r);
    }
    double burstMs = 0.0;
    if (line.has("--burst")) {
        burstMs = parseNumber(line.value("--burst"), "--burst");
        if (burstMs < 1.0 || burstMs > longestBurstMs)
            throw usageError("--burst must be from 1 to 10000 ms");
    }
    // An impulse response wants the resolution of floats where the container has them.
    int format = chooseOutputFormat(SF_FORMAT_WAV | SF_FORMAT_FLOAT, outPath,
                                    line.value("--format"), line.value("--bits"), impulseChannels);
    checkOutputFormat(outPath, format, rate);
    // Every output is checked before any is written.
    const std::string plot = line.value("--plot");
    checkOutputPath(outPath);
    if (!plot.empty()) {
        checkPlotPath(plot);
        if (sameFile(plot, outPath) || plot == outPath)
            throw usageError("--plot names the output file " + outPath);
    }
    checkEffectOutputs(line, outPath);

    std::unique_ptr<HostedEffect> host = loadPlugin(line);
    if (settings.replacing && !host->canReplace())
        throw processingError("the plug-in cannot replace its output; use --mode add");
    applyEffectOptions(*host, line);
    double seconds = line.has("--tail") ? settings.tailSeconds : defaultTailSeconds(*host);
    if (seconds > longestImpulseSeconds)
        throw usageError("an impulse response is at most 120 seconds long; --tail asked for " +
                         line.value("--tail"));
    int64_t tailFrames = std::llround(seconds * rate);

    setActivity("while rendering the impulse response");
    const int64_t burstFrames =
        burstMs > 0.0 ? std::max<int64_t>(1, std::llround(burstMs / 1000.0 * rate)) : 0;
    std::vector<float> excitation = burstFrames > 0 ? noiseBurst(burstFrames, impulseChannels)
                                                    : std::vector<float>(impulseChannels, 1.0f);
    std::vector<float> response =
        renderInMemory(*host, excitation, impulseChannels, rate, settings.blockFrames,
                       settings.replacing, tailFrames);
    for (float v : response)
        if (!std::isfinite(v))
            throw processingError(
                "the plug-in's output is not finite (NaN or infinity); nothing was written");
    // The decay is measured after the excitation: the dry impulse is one frame long; a burst
    // is left out whole.
    const bool burst = burstFrames > 0;
    const int64_t start = burst ? burstFrames : (settings.replacing ? 1 : 0);
    ResponseFigures figures = measureResponse(response, impulseChannels, rate, start,
                                              !burst && settings.replacing, burst);
    writeSoundFile(outPath, format, impulseChannels, rate, response);
    const bool toStdout = outPath != "-";
    if (!line.has("--quiet") && !line.has("--json") && toStdout)
        std::printf("%s\n", outPath.c_str());
    std::string program = host->programNameAt(host->currentProgram());
    report(line, figures, program, toStdout, true);
    if (!plot.empty()) {
        writeImpulsePlot(plot, response, impulseChannels, rate, program, figures);
        if (!line.has("--quiet") && !line.has("--json") && toStdout)
            std::printf("%s\n", plot.c_str());
    }
    return exitSuccess;
}

std::vector<OptionRule> irOptions() {
    std::vector<OptionRule> o = effectOptions();
    std::vector<OptionRule> own = renderSettingOptions();
    o.insert(o.end(), own.begin(), own.end());
    o.push_back({"--rate", "HZ", false});
    o.push_back({"--plot", "FILE", false});
    o.push_back({"--json", nullptr, false});
    o.push_back({"--burst", "MS", false});
    o.push_back({"--measure", "IN", false});
    o.push_back({"--format", "NAME", false});
    o.push_back({"--bits", "N", false});
    return o;
}

}  // namespace

extern const HostCommand irCommand;
const HostCommand irCommand{
    "ir",
    "write and measure the impulse response, and optionally draw it",
    "ir OUT.wav [--program NAME|INDEX] [--plot OUT.png] [--json] [options] | ir --measure IN",
    "Feeds one full-scale sample into both inputs, writes what comes out (float samples\n"
    "by default) for the length of the reverb tail, and prints what it measured for each\n"
    "channel: RT60 from the Schroeder integral (T30, else T20, where the decay reaches far\n"
    "enough), T20, T30, the early decay time, the arrival of the first wet sample and the\n"
    "peak; then RT60 and EDT in the octave bands 125 Hz to 8 kHz. The direct sound (the\n"
    "dry impulse) is left out of the figures. A program's decay text is a formula of its\n"
    "decay setting; these are measured.\n"
    "\n"
    "  --plot FILE            also draw the waveform, the decay in dB and the band decay\n"
    "                         times: FILE.png, FILE.svg or FILE.pdf (a device, a FIFO\n"
    "                         or '-' takes PNG)\n"
    "  --json                 print the figures as JSON instead of text\n"
    "  --burst MS             excite with MS of noise instead of an impulse (for gated\n"
    "                         programs that a single impulse does not open); the decay is\n"
    "                         measured after the burst\n"
    "  --measure IN           measure a response on file instead of rendering one; sound\n"
    "                         on its first frame is taken as the direct sound and left\n"
    "                         out, as ir leaves out its dry impulse\n"
    "  --tail SECONDS         length after the impulse (default: from the decay time)\n"
    "  --rate HZ              sample rate (default 44100; 8000 to 768000)\n"
    "  --block N              frames per processing block (default 512)\n"
    "  --mode replace|add     replace includes the dry impulse; add gives the reverb alone\n"
    "  --format NAME, --bits N  output container and samples, as for render\n"
    "  --quiet, -q            print no figures (warnings still show)\n",
    irOptions(),
    runIr,
};
