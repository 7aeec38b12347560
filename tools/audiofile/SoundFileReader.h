// A sound file opened for reading, as interleaved float frames. "-" reads standard input.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>

// The sample rates the host program renders and measures at.
constexpr int lowestSampleRate = 8000;
constexpr int highestSampleRate = 768000;

class SoundFileReader {
public:
    // [main thread] Opens path; throws ToolError (processing) when it is missing, unreadable,
    // not a sound file libsndfile knows, or at a sample rate outside the range above.
    explicit SoundFileReader(const std::string& path);
    ~SoundFileReader();
    SoundFileReader(const SoundFileReader&) = delete;
    SoundFileReader& operator=(const SoundFileReader&) = delete;

    int channels() const { return info.channels; }
    int sampleRate() const { return info.samplerate; }
    int format() const { return info.format; }
    // Frame count the file holds as far as can be seen; 0 when unknown (a pipe).
    // (A stream of unknown length announces a count near the largest there is.)
    int64_t frames() const {
        return info.frames > 0 && info.frames < unknownLength ? info.frames : 0;
    }
    // Frame count the header promises, which a cut-off file does not hold; 0 when unknown.
    int64_t promisedFrames() const { return promised; }
    const std::string& name() const { return name_; }

    // Reads up to count frames into interleaved; answers the frames read (0 at the end).
    int64_t read(float* interleaved, int64_t count);

private:
    static constexpr int64_t unknownLength = int64_t{1} << 48;

    std::string name_;
    SNDFILE* file = nullptr;
    SF_INFO info{};
    int64_t promised = 0;
};
