// One sound file through the effect, from the input to the committed output: the render
// command's pipeline, for one file given on the command line or one of many.
#pragma once

#include "tools/render/RenderSettings.h"

#include <string>

class CommandLine;

// What a render follows, after the command line.
struct RenderJob {
    std::string inPath;   // "-" reads standard input
    std::string outPath;  // "-" writes standard output
    RenderSettings settings;
    bool dryRun = false;
    bool quiet = false;
    bool stereo = false;     // mono input fed to both inputs, two channels written
    double gainDb = 0.0;     // applied to the output
    bool normalize = false;  // peak brought to normalizeDb, over a second pass
    double normalizeDb = -1.0;
    double fadeSeconds = 0.0;  // the end of the tail faded out over this long
    std::string formatOption;
    std::string bitsOption;
    bool saveChunks = true;  // --save-program and --save-bank written by this render
};

// Where a render reports how far it is, in seconds of audio.
class RenderProgress {
public:
    virtual ~RenderProgress() = default;
    // The length to render, once known (0 when it is not, as from a pipe).
    virtual void total(double seconds) = 0;
    virtual void done(double seconds) = 0;
    // The render is over: warnings and the summary follow on lines of their own.
    virtual void end() {}
};

// The render options of the command line, without the file names; throws ToolError.
RenderJob readRenderJob(const CommandLine& line);
// [main] Renders job.inPath into job.outPath; prints warnings (clipping, a cut-off
// input) on stderr, and the summary unless quiet. Throws ToolError; the output is then left
// as it was.
void renderFile(const CommandLine& line, const RenderJob& job, RenderProgress& progress);
