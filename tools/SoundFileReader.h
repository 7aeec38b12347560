// A sound file opened for reading, as interleaved float frames.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>

class SoundFileReader {
public:
    // [main thread] Opens path; throws ToolError (processing) when it is missing, unreadable
    // or not a sound file libsndfile knows.
    explicit SoundFileReader(const std::string& path);
    ~SoundFileReader();
    SoundFileReader(const SoundFileReader&) = delete;
    SoundFileReader& operator=(const SoundFileReader&) = delete;

    int channels() const { return info_.channels; }
    int sampleRate() const { return info_.samplerate; }
    int format() const { return info_.format; }
    // Frame count the file announces; 0 when unknown.
    int64_t frames() const { return info_.frames > 0 ? info_.frames : 0; }

    // Reads up to count frames into interleaved; answers the frames read (0 at the end).
    int64_t read(float* interleaved, int64_t count);

private:
    std::string path_;
    SNDFILE* file_ = nullptr;
    SF_INFO info_{};
};
