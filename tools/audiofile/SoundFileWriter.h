// A sound file being written, through an OutputFile: "-" writes standard output, an existing
// device or FIFO is written in place, any other name takes its name when the command
// succeeds. Every write and the close are checked, whatever the format: the bytes pass
// through this class on their way to the file. A pipe takes the formats written front to
// back (AU, Ogg, Opus) as they come, and FLAC and MP3 whole at the end, once their headers
// are final; any other format is refused for a pipe before anything is written.
#pragma once

#include "tools/audiofile/OutputFile.h"

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SoundFileWriter {
public:
    // [main] Opens the output with the given libsndfile format word; expectedFrames
    // (negative when unknown) lets a WAV output start as RF64 when it may pass the 4 GiB
    // limit of plain WAV. Throws ToolError when the output cannot be written or the format
    // cannot be made.
    SoundFileWriter(const std::string& path, int format, int channels, int sampleRate,
                    int64_t expectedFrames = -1);
    ~SoundFileWriter();
    SoundFileWriter(const SoundFileWriter&) = delete;
    SoundFileWriter& operator=(const SoundFileWriter&) = delete;

    // Writes count interleaved frames; throws ToolError on failure.
    void write(const float* interleaved, int64_t count);
    // Finishes the header and the file (see OutputFile::finish); throws ToolError on failure.
    void commit();
    // The same, taking its name at once (see OutputFile::finishNow).
    void commitNow();

    // Samples beyond full scale written into an integer encoding (clipped there), and the
    // largest magnitude written.
    int64_t clippedSamples() const { return clipped; }
    float peak() const { return peak_; }
    bool clips() const { return integerEncoding; }

    // The state of the descriptor behind the file; public for libsndfile's callbacks.
    struct Io {
        int fd = -1;
        int error = 0;  // the first errno of a failed write or seek
    };

private:
    [[noreturn]] void fail(const std::string& why);

    void finishHeader();
    // Writes a file made whole for a pipe out to it.
    void copySpoolOut();

    std::string shownName;
    int channels;
    std::unique_ptr<OutputFile> output;
    Io ioState;
    int spool = -1;  // the unnamed file a FLAC or MP3 for a pipe is written to first
    SNDFILE* file = nullptr;
    bool integerEncoding = false;
    int64_t clipped = 0;
    float peak_ = 0.0f;
};

// Refuses, before anything is written, a format a pipe cannot take when path is one
// (ToolError, command line), and a sample rate the format cannot hold (processing).
void checkOutputFormat(const std::string& path, int format, int sampleRate);
// Writes a whole interleaved buffer as one finished file.
void writeSoundFile(const std::string& path, int format, int channels, int sampleRate,
                    const std::vector<float>& interleaved);

// "-12.3 dBFS" style figure of a linear peak.
std::string decibelsFullScale(double linear);
