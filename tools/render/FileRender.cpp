/*
 * Parses the options of a render and runs one input through the plug-in in blocks, followed by a
 * silent tail. Path checks come first, and the constructor of the run object then settles format,
 * plug-in and lengths, so refusals there come before the output is opened. Input and tail blocks
 * pass through one shared buffer into a single exit that checks, fades, and then either scales and
 * writes them or spills them until the peak is known. The frame counters for everything emitted
 * and for input alone tell that exit where the tail begins. Committing the output is the last step
 * that can make the result final.
 */
#include "tools/render/FileRender.h"

#include "tools/render/BlockRenderer.h"
#include "tools/commands/CommandLine.h"
#include "tools/render/EffectSetup.h"
#include "tools/audiofile/OutputFormat.h"
#include "tools/audiofile/PendingFile.h"
#include "hostkit/HostedEffect.h"
#include "tools/audiofile/SoundFileReader.h"
#include "tools/audiofile/SoundFileWriter.h"
#include "tools/support/ToolError.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Bounds --gain both ways and sets the floor of --normalize. 60 dB is a factor of 1000, so the
// gain stays between 0.001 and 1000.
constexpr double loudestGainDb = 60.0;
constexpr double longestFadeSeconds = 60.0;

// Amplitude decibels, hence the divisor 20: -20 dB gives 0.1 and 6 dB about 1.995.
double decibelsToLinear(double db) { return std::pow(10.0, db / 20.0); }

// The rendered samples of a --normalize run, waiting for the peak to be known: raw floats in
// an unnamed temporary file, so that nothing is left behind whatever ends the program.
class SpillFile {
public:
    // Throwing here means the destructor never runs on a null file, so the other methods can rely
    // on an open one.
    SpillFile() : file(std::tmpfile()) {
        if (file == nullptr)
            throw processingError(std::string("cannot make a temporary file for --normalize: ") +
                                  std::strerror(errno));
    }
    // Closing a tmpfile stream also deletes it.
    ~SpillFile() { std::fclose(file); }
    // The stream is owned by this object alone; a copy would close it a second time.
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    void write(const float* samples, size_t count) {
        if (std::fwrite(samples, sizeof(float), count, file) != count)
            throw processingError(std::string("cannot write the temporary file for --normalize: ") +
                                  std::strerror(errno));
    }
    // Must stand between the last write and the first read: C requires a flush or a seek when a
    // stream changes from writing to reading. The flush also brings out a failure to store data
    // still buffered, such as on a full disk.
    void rewind() {
        if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0)
            throw processingError(
                std::string("cannot read back the temporary file for --normalize: ") +
                std::strerror(errno));
    }
    // May return fewer than count at the end or on an error; the caller has to compare.
    size_t read(float* samples, size_t count) {
        return std::fread(samples, sizeof(float), count, file);
    }

private:
    std::FILE* file;
};

// Samples are interleaved, so dividing the index by the channel count gives the frame: index 5 of
// a stereo block starting at frame 512 is reported as frame 514.
void refuseNotFinite(const float* samples, int64_t frames, int channels, int64_t firstFrame,
                     const std::string& input) {
    for (int64_t i = 0; i < frames * channels; ++i)
        if (!std::isfinite(samples[i]))
            throw processingError("the plug-in's output is not finite (NaN or infinity) at frame " +
                                  std::to_string(firstFrame + i / channels) + " of " + input +
                                  "; nothing was written");
}

// Raised-cosine fade over the last fadeFrames of the tail; frame is the tail frame of out[0].
void fadeTail(float* out, int64_t frames, int channels, int64_t frame, int64_t tailFrames,
              int64_t fadeFrames) {
    // The fade covers tail frames start to tailFrames - 1; earlier ones have a negative t and stay
    // as they are.
    const int64_t start = tailFrames - fadeFrames;
    for (int64_t i = 0; i < frames; ++i) {
        int64_t t = frame + i - start;
        if (t < 0) continue;
        // With t + 1 the last frame lands exactly on zero gain: for fadeFrames 4 the gains are
        // about 0.854, 0.5, 0.146 and 0. Since t comes from the position in the tail, the curve
        // continues smoothly across block boundaries.
        double g =
            0.5 *
            (1.0 + std::cos(M_PI * static_cast<double>(t + 1) / static_cast<double>(fadeFrames)));
        for (int c = 0; c < channels; ++c) out[i * channels + c] *= static_cast<float>(g);
    }
}

}  // namespace

// Leaves inPath and outPath empty and saveChunks at its default, for the caller to fill in.
// Conflicts between options are refused here, before a file or plug-in is opened.
RenderJob readRenderJob(const CommandLine& line) {
    RenderJob job;
    job.settings = readRenderSettings(line);
    job.dryRun = line.has("--dry-run");
    job.quiet = line.has("--quiet");
    job.stereo = line.has("--stereo");
    job.formatOption = line.value("--format");
    job.bitsOption = line.value("--bits");
    if (line.has("--gain")) {
        job.gainDb = parseNumber(line.value("--gain"), "--gain");
        if (std::fabs(job.gainDb) > loudestGainDb)
            throw usageError("--gain must be from -60 to 60 dB");
    }
    if (line.has("--normalize")) {
        if (line.has("--gain")) throw usageError("--gain and --normalize exclude each other");
        job.normalize = true;
        // The level is optional: without one, normalizeDb keeps its default of -1.
        std::string level = line.value("--normalize");
        if (!level.empty()) job.normalizeDb = parseNumber(level, "--normalize");
        if (job.normalizeDb > 0.0 || job.normalizeDb < -loudestGainDb)
            throw usageError("--normalize must be from -60 to 0 dBFS");
    }
    if (line.has("--fade")) {
        double ms = parseNumber(line.value("--fade"), "--fade");
        if (ms < 0.0 || ms > longestFadeSeconds * 1000.0)
            throw usageError("--fade must be from 0 to 60000 ms");
        if (!line.has("--tail"))
            throw usageError("--fade fades out the end of a tail cut by --tail; give --tail too");
        // Compared in seconds: --fade 500 with a tail of 0.4 s is refused, as 0.5 exceeds 0.4.
        if (ms / 1000.0 > job.settings.tailSeconds)
            throw usageError("--fade must not be longer than the tail (--tail " +
                             line.value("--tail") + ")");
        job.fadeSeconds = ms / 1000.0;
    }
    return job;
}

namespace {

// Refuses, before anything is written, an output that is the input or cannot be written.
void checkRenderOutputs(const CommandLine& line, const RenderJob& job) {
    // Standard input is no file that an output could overwrite, so the comparison is skipped for
    // it. Options not given come back as empty targets and are passed over.
    if (job.inPath != "-") {
        for (const std::string& target :
             {job.outPath, line.value("--save-program"), line.value("--save-bank")})
            if (!target.empty() && target != "-" && sameFile(job.inPath, target))
                throw usageError("the output " + target +
                                 " is the input file; it is never overwritten");
    }
    checkOutputPath(job.outPath);
    checkEffectOutputs(line, job.outPath);
}

std::string shownOutput(const RenderJob& job) {
    return job.outPath == "-" ? "standard output" : job.outPath;
}

// One render from the opened input to the finished output.
class FileRun {
public:
    FileRun(const CommandLine& line, const RenderJob& job, RenderProgress& progress)
        : job(job),
          progress(progress),
          reader(job.inPath),
          channels(reader.channels()),
          outChannels(job.stereo ? 2 : channels),
          rate(reader.sampleRate()),
          block(job.settings.blockFrames) {
        // Later code counts on one or two channels: the widening in renderInput handles only mono
        // to stereo.
        if (channels > 2)
            throw processingError(reader.name() + " has " + std::to_string(channels) +
                                  " channels; only mono and stereo files can be rendered");
        format = chooseOutputFormat(reader.format(), job.outPath, job.formatOption, job.bitsOption,
                                    outChannels);
        checkOutputFormat(job.outPath, format, rate);
        host = loadPlugin(line);
        // Comes before the effect options are applied, since that step may write chunk files.
        if (job.settings.replacing && !host->canReplace())
            throw processingError("the plug-in cannot replace its output; use --mode add");
        applyEffectOptions(*host, line, job.saveChunks);
        // The default tail is read from the plug-in's parameter texts, so it has to follow
        // applyEffectOptions, which sets those parameters.
        const double tailSeconds =
            line.has("--tail") ? job.settings.tailSeconds : defaultTailSeconds(*host);
        // A dry run has no reverberation to let ring out, so it gets no tail and, through the
        // minimum below, no fade. Otherwise 2.5 s at 44100 Hz makes 110250 frames.
        tailFrames = job.dryRun ? 0 : std::llround(tailSeconds * rate);
        fadeFrames = std::min<int64_t>(tailFrames, std::llround(job.fadeSeconds * rate));
        gain = static_cast<float>(decibelsToLinear(job.gainDb));
        const int64_t inputFrames = reader.frames();
        // -1 stands for a length not known beforehand, and progress is then told 0. With 44100
        // input frames and 88200 of tail at 44100 Hz, 132300 frames are expected and progress gets
        // 3 seconds.
        expectedFrames = inputFrames > 0 ? inputFrames + tailFrames : -1;
        progress.total(expectedFrames > 0 ? static_cast<double>(expectedFrames) / rate : 0.0);
    }

    void run() {
        writer = std::make_unique<SoundFileWriter>(job.outPath, format, outChannels, rate,
                                                   expectedFrames);
        if (job.normalize) spill = std::make_unique<SpillFile>();
        setActivity("while rendering " + reader.name());
        if (!job.dryRun) host->start(rate, block, outChannels);
        // A null host marks the dry run, in which the plug-in is neither started nor stopped.
        renderer = std::make_unique<BlockRenderer>(job.dryRun ? nullptr : host.get(), outChannels,
                                                   block, job.settings.replacing);
        // Holds one block at the output's channel count; the input, tail and normalizing passes
        // all reuse it, so none may handle more than block frames at a time.
        out.resize(static_cast<size_t>(block * outChannels));
        renderInput();
        renderTail();
        if (!job.dryRun) host->stop();
        if (!spill) progress.end();
        warnIfCutOff();
        if (spill) writeNormalized();
        // Only after every sample has been written, including the second pass of --normalize; an
        // exception before this point leaves the output uncommitted.
        writer->commit();
        progress.end();
        report();
    }

private:
    // Reading in whole blocks keeps the block boundaries where --block puts them.
    void renderInput() {
        std::vector<float> read(static_cast<size_t>(block * channels));
        std::vector<float> in(static_cast<size_t>(block * outChannels));
        for (int64_t got; (got = reader.read(read.data(), block)) > 0;) {
            // Equal counts copy straight through, also when --stereo is given for stereo input.
            // The other case is mono input with two output channels, where each sample goes to
            // both sides.
            if (outChannels == channels)
                std::copy(read.begin(), read.begin() + got * channels, in.begin());
            else
                for (int64_t i = 0; i < got; ++i) in[2 * i] = in[2 * i + 1] = read[i];
            renderer->run(in.data(), out.data(), got);
            // Raised before emit, so that done + frames equals inputDone for input blocks and the
            // fade there is never applied to them.
            inputDone += got;
            emit(got);
        }
        // Silence in place of a stream that held nothing would pass for a render.
        if (inputDone == 0 && (reader.promisedFrames() > 0 || reader.fromStream()))
            throw processingError("nothing could be read from " + reader.name() +
                                  (reader.promisedFrames() > 0
                                       ? " (its header promises " +
                                             std::to_string(reader.promisedFrames()) + " frames)"
                                       : "") +
                                  "; nothing was written");
    }

    void renderTail() {
        std::vector<float> silence(static_cast<size_t>(block * outChannels), 0.0f);
        // The last block may be short: 1000 tail frames with a block of 512 run as 512 and 488.
        for (int64_t left = tailFrames; left > 0;) {
            int64_t n = std::min<int64_t>(left, block);
            renderer->run(silence.data(), out.data(), n);
            emit(n);
            left -= n;
        }
    }

    void emit(int64_t frames) {
        // Has to precede the peak search: a NaN compares false in std::max and would slip past
        // unnoticed.
        refuseNotFinite(out.data(), frames, outChannels, done, reader.name());
        // True only for tail blocks, and done - inputDone is then the tail frame at which this
        // block begins.
        if (done + frames > inputDone && fadeFrames > 0)
            fadeTail(out.data(), frames, outChannels, done - inputDone, tailFrames, fadeFrames);
        const size_t samples = static_cast<size_t>(frames * outChannels);
        if (spill) {
            // The peak is taken after the fade and over all channels together, so one scale later
            // keeps the balance between them.
            for (size_t i = 0; i < samples; ++i) peak = std::max(peak, std::fabs(out[i]));
            spill->write(out.data(), samples);
        } else {
            if (gain != 1.0f)
                for (size_t i = 0; i < samples; ++i) out[i] *= gain;
            writer->write(out.data(), frames);
        }
        done += frames;
        progress.done(static_cast<double>(done) / rate);
    }

    // A shortfall is only a warning, as when a header promises 1000 frames and 600 arrive; an
    // input that yields none of its promised frames has already been refused in renderInput.
    void warnIfCutOff() {
        const int64_t promised = reader.promisedFrames();
        if (promised > inputDone)
            std::fprintf(
                stderr,
                "lirandomere-host: warning: %s: premature end of input: %lld of %lld frames\n",
                reader.name().c_str(), static_cast<long long>(inputDone),
                static_cast<long long>(std::max(promised, inputDone)));
    }

    void writeNormalized() {
        setActivity("while normalizing " + job.outPath);
        // For a peak of 0.5 and a target of -1 dB, 0.891 / 0.5 gives a scale of about 1.78. Pure
        // silence has no peak to divide by and is written unchanged.
        const float scale =
            peak > 0.0f ? static_cast<float>(decibelsToLinear(job.normalizeDb) / peak) : 1.0f;
        spill->rewind();
        for (int64_t left = done; left > 0;) {
            int64_t n = std::min<int64_t>(left, block);
            const size_t samples = static_cast<size_t>(n * outChannels);
            // The spill holds exactly done frames, so a short read is a failure and not an
            // ordinary end.
            if (spill->read(out.data(), samples) != samples)
                throw processingError("cannot read back the temporary file for --normalize");
            for (size_t i = 0; i < samples; ++i) out[i] *= scale;
            writer->write(out.data(), n);
            left -= n;
        }
    }

    void report() {
        const std::string shown = shownOutput(job);
        // Shown even with --quiet, which silences only the summary. Both go to stderr because
        // standard output may be carrying the sound.
        if (writer->clippedSamples() > 0)
            std::fprintf(
                stderr,
                "lirandomere-host: warning: %s: clipped %lld samples (peak %s); lower the input "
                "(--gain, --normalize), or write float with --bits float\n",
                shown.c_str(), static_cast<long long>(writer->clippedSamples()),
                decibelsFullScale(writer->peak()).c_str());
        if (!job.quiet)
            std::fprintf(stderr, "%s: %lld frames at %d Hz, %d channel%s\n", shown.c_str(),
                         static_cast<long long>(done), rate, outChannels,
                         outChannels == 1 ? "" : "s");
    }

    // Held by reference, as is progress: both must outlive the run.
    const RenderJob& job;
    RenderProgress& progress;
    // Declared ahead of the channel counts and rate, because members are initialized in
    // declaration order and those are read from it.
    SoundFileReader reader;
    const int channels, outChannels, rate, block;
    int format = 0;
    std::unique_ptr<HostedEffect> host;
    int64_t tailFrames = 0, fadeFrames = 0, expectedFrames = -1;
    float gain = 1.0f, peak = 0.0f;
    std::unique_ptr<SoundFileWriter> writer;
    std::unique_ptr<SpillFile> spill;
    // Declared after host, so it is destroyed first and its plain pointer to the plug-in does not
    // outlive the plug-in.
    std::unique_ptr<BlockRenderer> renderer;
    std::vector<float> out;
    int64_t done = 0, inputDone = 0;
};

}  // namespace

void renderFile(const CommandLine& line, const RenderJob& job, RenderProgress& progress) {
    setActivity("while opening " + job.inPath);
    // Must come before the run is constructed, since its constructor may already write the chunk
    // files.
    checkRenderOutputs(line, job);
    FileRun(line, job, progress).run();
}
