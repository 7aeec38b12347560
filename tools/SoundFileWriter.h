// A sound file being written: complete under its final name only after commit().
#pragma once

#include "tools/PendingFile.h"

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

class SoundFileWriter {
public:
    // [main thread] Opens a pending file beside path with the given libsndfile format word;
    // throws ToolError when the folder is not writable or the format cannot be made.
    SoundFileWriter(const std::string& path, int format, int channels, int sampleRate);
    ~SoundFileWriter();
    SoundFileWriter(const SoundFileWriter&) = delete;
    SoundFileWriter& operator=(const SoundFileWriter&) = delete;

    // Writes count interleaved frames; throws ToolError on failure.
    void write(const float* interleaved, int64_t count);
    // Finishes the header and moves the file to its name; throws ToolError on failure.
    void commit();

private:
    PendingFile pending_;
    SNDFILE* file_ = nullptr;
};

// Writes a whole interleaved buffer as one committed file.
void writeSoundFile(const std::string& path, int format, int channels, int sampleRate,
                    const std::vector<float>& interleaved);
