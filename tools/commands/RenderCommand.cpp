// render IN OUT: a sound file through the effect, offline, with the reverb tail after it;
// render IN... --output-dir DIR: many at once.
#include "tools/render/BatchRender.h"
#include "tools/commands/CommandLine.h"
#include "tools/render/EffectSetup.h"
#include "tools/render/FileRender.h"
#include "tools/commands/HostCommand.h"
#include "tools/render/ProgressBar.h"
#include "tools/render/RenderSettings.h"
#include "tools/support/ToolError.h"

#include <memory>

namespace {

// The bar on the terminal follows the one render.
class BarProgress : public RenderProgress {
public:
    explicit BarProgress(bool quiet) : quiet(quiet) {}
    // The bar is made only here, because it needs the length in seconds when it is constructed. A
    // second call would replace the bar with a new one starting from the new length.
    void total(double seconds) override { bar = std::make_unique<ProgressBar>(seconds, quiet); }
    void done(double seconds) override {
        // Progress reported before total() has nothing to draw on and is dropped.
        if (bar) bar->update(seconds);
    }
    void end() override {
        // A render that ends before its length was announced has no bar to finish.
        if (bar) bar->finish();
    }

private:
    bool quiet;
    std::unique_ptr<ProgressBar> bar;
};

// Chooses between one render and many. The settings are read first, so both ways start from the
// same job; failures leave as exceptions, since the single render returns success whenever
// renderFile comes back.
int runRender(const CommandLine& line) {
    RenderJob job = readRenderJob(line);
    // Tested before --jobs and before the count of names, because with a directory --jobs is
    // allowed and there may be more or fewer than two inputs.
    if (line.has("--output-dir")) return renderMany(line, job);
    if (line.has("--jobs")) throw usageError("--jobs renders several inputs into --output-dir DIR");
    // Exactly two names are required here, which makes the two index reads below valid.
    line.expectPositional(2, 2);
    job.inPath = line.positional()[0];
    job.outPath = line.positional()[1];
    // Lives on this stack frame and is lent to renderFile for the length of the call.
    BarProgress progress(job.quiet);
    renderFile(line, job, progress);
    return exitSuccess;
}

// Joins the shared effect options, the render settings and the options added here. An option
// described in the help text but not added here, such as --block, has to come from one of the
// first two lists.
std::vector<OptionRule> renderOptions() {
    std::vector<OptionRule> o = effectOptions();
    // Held in a variable so that begin() and end() below belong to the same vector; two separate
    // calls would give iterators into two different ones.
    std::vector<OptionRule> own = renderSettingOptions();
    o.insert(o.end(), own.begin(), own.end());
    o.push_back({"--dry-run", nullptr, false});
    o.push_back({"--format", "NAME", false});
    o.push_back({"--bits", "N", false});
    o.push_back({"--gain", "DB", false});
    // The extra true goes with the brackets in the help's --normalize[=DB]: the level may be left
    // out, and the help gives -1 dBFS for that case.
    o.push_back({"--normalize", "DB", false, true});
    o.push_back({"--stereo", nullptr, false});
    o.push_back({"--fade", "MS", false});
    o.push_back({"--output-dir", "DIR", false});
    o.push_back({"--jobs", "N", false});
    return o;
}

}  // namespace

// A const object at namespace scope is private to its source file unless declared extern first;
// this line lets other files link to it.
extern const HostCommand renderCommand;
// renderOptions() runs while globals are being initialized, before main, so the lists it calls
// must not depend on globals of other source files that may not be constructed yet. The defaults
// quoted in the text, such as 512 frames, are plain words and have to be changed by hand along
// with the code that sets them.
const HostCommand renderCommand{
    "render",
    "process a sound file through the reverb",
    "render IN OUT [options] | render IN... --output-dir DIR [--jobs N] [options]",
    "Processes IN (WAV, AIFF, FLAC, Ogg and the other formats libsndfile reads; mono or\n"
    "stereo, 8000 to 768000 Hz) through the effect and writes OUT, followed by the reverb\n"
    "tail. OUT keeps the input's sample rate; its format follows --format, else OUT's\n"
    "extension, else IN. '-' as IN reads standard input, '-' as OUT writes standard output\n"
    "(au unless --format says otherwise; a pipe takes au, flac, ogg, opus or mp3, and\n"
    "gives what the file named gives). A pipe or FIFO as IN takes any format. An existing\n"
    "OUT is replaced only once the command has succeeded; a device or FIFO is written in\n"
    "place, never replaced; a link is written through to its target. A failed render\n"
    "leaves none of its new outputs.\n"
    "\n"
    "  --tail SECONDS         tail rendered after the input (default: from the decay time)\n"
    "  --fade MS              fade out the last MS of the tail (needs --tail)\n"
    "  --block N              frames per processing block (default 512)\n"
    "  --mode replace|add     replace: dry and wet as the program mixes them (default);\n"
    "                         add: the effect adds onto silence, giving the reverb alone\n"
    "  --stereo               feed a mono input to both inputs and write two channels\n"
    "  --gain DB              gain applied to the output\n"
    "  --normalize[=DB]       scale the output's peak to DB dBFS (default -1), over a second\n"
    "                         pass through a temporary file\n"
    "  --dry-run              the whole pipeline with the effect bypassed: a plain copy\n"
    "  --format NAME          output container: wav, aiff, flac, ogg, mp3, au, caf, w64, or\n"
    "                         opus (Ogg Opus, at 8, 12, 16, 24 or 48 kHz only)\n"
    "  --bits N               output samples: 8, 16, 24, 32, float or double\n"
    "  --output-dir DIR       render every IN into DIR under its own name (DIR is made\n"
    "                         when its parent exists); each IN is opened once\n"
    "  --jobs N               renders at a time with --output-dir (default: the cores)\n"
    "  --quiet, -q            no progress bar and no summary (warnings still show)\n"
    "\n"
    "Integer outputs warn when samples clip; an input that ends before its header's length\n"
    "warns with the counts. A WAV output that may pass 4 GiB is written as\n"
    "RF64. Ctrl-C, SIGTERM and SIGHUP leave no partial file and exit with 128 + the signal.\n"
    "'--' ends the options, for file names that begin with '-'.\n",
    renderOptions(),
    runRender,
};
