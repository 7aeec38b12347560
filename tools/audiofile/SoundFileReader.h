// A sound file opened for reading, as interleaved float frames. "-" reads standard input; a
// pipe or a FIFO gives what the same file named gives: WAV, AIFF and AU are read as they
// come, any other container is first copied whole into an unnamed temporary file (FLAC,
// CAF, Ogg and the rest need to go back in the file).
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>

// The sample rates the host program renders and measures at.
constexpr int lowestSampleRate = 8000;
constexpr int highestSampleRate = 768000;

class SoundFileReader {
public:
    // [main] Opens path; throws ToolError (processing) when it is missing, unreadable,
    // not a sound file libsndfile knows, or at a sample rate outside the range above.
    explicit SoundFileReader(const std::string& path);
    ~SoundFileReader();
    SoundFileReader(const SoundFileReader&) = delete;
    SoundFileReader& operator=(const SoundFileReader&) = delete;

    int channels() const { return info.channels; }
    int sampleRate() const { return info.samplerate; }
    int format() const { return info.format; }
    // Frame count the file holds as far as can be seen; 0 when unknown (a pipe whose header
    // holds a placeholder length, an Ogg stream).
    int64_t frames() const {
        return known && info.frames > 0 && info.frames < unknownLength ? info.frames : 0;
    }
    // Frame count the header promises, which a cut-off file does not hold; 0 when the header
    // promises none (or a placeholder: the size a writer puts there before it knows).
    int64_t promisedFrames() const { return promised; }
    // True when the input came through a pipe or a FIFO.
    bool fromStream() const { return stream; }
    const std::string& name() const { return name_; }

    // Reads up to count frames into interleaved; answers the frames read (0 at the end, also
    // where a cut-off file's decoding breaks off).
    int64_t read(float* interleaved, int64_t count);

private:
    static constexpr int64_t unknownLength = int64_t{1} << 48;
    struct CutCaf;

    std::string name_;
    SNDFILE* file = nullptr;
    SF_INFO info{};
    int descriptor = -1;
    bool ownsDescriptor = false;
    bool stream = false;
    bool known = true;
    bool ended = false;
    int64_t promised = 0;
    int64_t readSoFar = 0;
    std::unique_ptr<CutCaf> cutCaf;  // the view a cut-off CAF file is read through
};
