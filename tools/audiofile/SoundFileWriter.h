// A sound file being written: complete under its final name only after commit(). "-" writes
// standard output; an existing device or FIFO is written in place; any other name goes
// through a pending file. Every write and the close are checked, whatever the format: the
// bytes pass through this class on their way to the file.
#pragma once

#include "tools/audiofile/PendingFile.h"

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SoundFileWriter {
public:
    // [main thread] Opens the output with the given libsndfile format word; expectedFrames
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
    // Finishes the header and moves the file to its name; throws ToolError on failure.
    void commit();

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

    std::string shownName;
    int channels;
    std::unique_ptr<PendingFile> pending;
    Io ioState;
    bool ownsDescriptor = false;
    SNDFILE* file = nullptr;
    bool integerEncoding = false;
    int64_t clipped = 0;
    float peak_ = 0.0f;
};

// Writes a whole interleaved buffer as one committed file.
void writeSoundFile(const std::string& path, int format, int channels, int sampleRate,
                    const std::vector<float>& interleaved);

// "-12.3 dBFS" style figure of a linear peak.
std::string decibelsFullScale(double linear);
