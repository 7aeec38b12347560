// render IN OUT: a sound file through the effect, offline, with the reverb tail after it.
#include "tools/BlockRenderer.h"
#include "tools/CommandLine.h"
#include "tools/EffectSetup.h"
#include "tools/HostCommand.h"
#include "tools/OutputFormat.h"
#include "tools/PendingFile.h"
#include "hostkit/HostedEffect.h"
#include "tools/ProgressBar.h"
#include "tools/RenderSettings.h"
#include "tools/SoundFileReader.h"
#include "tools/SoundFileWriter.h"
#include "tools/ToolError.h"

#include <cmath>
#include <cstdio>

namespace {

// Input, channel count and output format are settled before the plug-in is loaded. After that, one
// renderer carries the effect through two loops, first the file and then silence for the tail, and
// the output is committed only when both have finished.
int runRender(const CommandLine& line) {
    line.expectPositional(2, 2);
    const std::string& inPath = line.positional()[0];
    const std::string& outPath = line.positional()[1];
    RenderSettings settings = readRenderSettings(line);
    bool dryRun = line.has("--dry-run");
    bool quiet = line.has("--quiet");
    // Goes over the files this run may write; the empty string stands for OUT, which is positional
    // and not an option. The check comes before any of them is opened, and sameFile also catches a
    // link to the input.
    for (const char* option : {"", "--save-program", "--save-bank"}) {
        std::string target = *option ? line.value(option) : outPath;
        if (!target.empty() && sameFile(inPath, target))
            throw usageError("the output " + target + " is the input file; it is never overwritten");
    }

    SoundFileReader reader(inPath);
    const int channels = reader.channels();
    if (channels > 2)
        throw processingError(inPath + " has " + std::to_string(channels) +
                              " channels; only mono and stereo files can be rendered");
    int format = chooseOutputFormat(reader.format(), outPath, line.value("--format"),
                                    line.value("--bits"), channels);

    std::unique_ptr<HostedEffect> host = loadPlugin(line);
    // A dry run loads the plug-in and passes through this check too; it only leaves the effect out
    // of the processing.
    if (settings.replacing && !host->canReplace())
        throw processingError("the plug-in cannot replace its output; use --mode add");
    applyEffectOptions(*host, line);
    // Read after applyEffectOptions, since the default tail depends on the decay time now in
    // force.
    double tailSeconds = line.has("--tail") ? settings.tailSeconds : defaultTailSeconds(*host);
    // A dry run has no tail, so the copy is as long as the input. Otherwise 2.5 seconds at 48000
    // Hz is 120000 frames.
    int64_t tailFrames = dryRun ? 0 : std::llround(tailSeconds * reader.sampleRate());

    SoundFileWriter writer(outPath, format, channels, reader.sampleRate());
    // The total counts input and tail together, matching done, which runs on through both loops.
    ProgressBar progress(reader.frames() + tailFrames, quiet);
    // The effect must be started with the same block size and channel count that the renderer and
    // the buffers use.
    if (!dryRun) host->start(reader.sampleRate(), settings.blockFrames, channels);
    BlockRenderer renderer(dryRun ? nullptr : host.get(), channels, settings.blockFrames,
                           settings.replacing);

    // Reading in whole blocks keeps the block boundaries where --block puts them.
    std::vector<float> in(static_cast<size_t>(settings.blockFrames * channels));
    std::vector<float> out(in.size());
    int64_t done = 0;
    for (;;) {
        // got counts frames, not samples. The last block may be shorter than the buffer, and
        // passing got on keeps old samples behind it out of the output.
        int64_t got = reader.read(in.data(), settings.blockFrames);
        if (got == 0) break;
        renderer.run(in.data(), out.data(), got);
        writer.write(out.data(), got);
        done += got;
        progress.update(done);
    }
    // The input buffer now serves as silence. Without this the tail loop would feed the last block
    // of the file into the effect over and over.
    std::fill(in.begin(), in.end(), 0.0f);
    for (int64_t left = tailFrames; left > 0;) {
        // A tail of 1200 frames with blocks of 512 is rendered as 512, 512 and 176.
        int64_t n = std::min<int64_t>(left, settings.blockFrames);
        renderer.run(in.data(), out.data(), n);
        writer.write(out.data(), n);
        left -= n;
        done += n;
        progress.update(done);
    }
    if (!dryRun) host->stop();
    // Comes after the last write and before the summary, so an error thrown here means no summary
    // claims a finished file.
    writer.commit();
    progress.finish();
    // The summary goes to stderr, and its frame count includes the tail.
    if (!quiet)
        std::fprintf(stderr, "%s: %lld frames at %d Hz, %d channel%s\n", outPath.c_str(),
                     static_cast<long long>(done), reader.sampleRate(), channels,
                     channels == 1 ? "" : "s");
    return exitSuccess;
}

// --dry-run has no value name because it is a plain switch; the other two added here take a value.
std::vector<OptionRule> renderOptions() {
    std::vector<OptionRule> o = effectOptions();
    std::vector<OptionRule> own = renderSettingOptions();
    o.insert(o.end(), own.begin(), own.end());
    o.push_back({"--dry-run", nullptr, false});
    o.push_back({"--format", "NAME", false});
    o.push_back({"--bits", "N", false});
    return o;
}

} // namespace

// Gives the const object external linkage, which it would not have by default, so that other
// source files can refer to it.
extern const HostCommand renderCommand;
const HostCommand renderCommand{
    "render",
    "process a sound file through the reverb",
    "render IN OUT [options]",
    "Processes IN (WAV, AIFF, FLAC, Ogg and the other formats libsndfile reads; mono or\n"
    "stereo) through the effect and writes OUT, followed by the reverb tail. OUT keeps the\n"
    "input's sample rate; its format follows --format, else OUT's extension, else IN.\n"
    "\n"
    "  --tail SECONDS         tail rendered after the input (default: from the decay time)\n"
    "  --block N              frames per processing block (default 512)\n"
    "  --mode replace|add     replace: dry and wet as the program mixes them (default);\n"
    "                         add: the effect adds onto silence, giving the reverb alone\n"
    "  --dry-run              the whole pipeline with the effect bypassed: a plain copy\n"
    "  --format NAME          output container: wav, aiff, flac, ogg, mp3, au, caf, w64\n"
    "  --bits N               output samples: 8, 16, 24, 32, float or double\n"
    "  --quiet, -q            no progress bar and no summary\n",
    renderOptions(),
    runRender,
};
