// Whether a WAV output of known length starts as RF64: plain WAV's 32-bit sizes wrap past
// 4 GiB, so a file expected to get there must start with room for 64-bit sizes. The choice is
// made from the expected length alone, so a few frames show it without writing 4 GiB.
#include "tools/audiofile/OutputFile.h"
#include "tools/audiofile/SoundFileWriter.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int64_t fourGiB = int64_t{1} << 32;

// The chunk after "RIFF size WAVE": a file started as RF64 and downgraded because it stayed
// small keeps a JUNK chunk where the 64-bit sizes would have gone.
std::string firstChunk(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.size() >= 16 ? bytes.substr(12, 4) : "";
}

TEST(WavHeader, StartsAsRf64WhenTheKnownLengthMayPassFourGiB) {
    const struct {
        const char* label;
        int format;
        int channels;
        int frameBytes;
        int64_t dataBytes;  // expected; negative when unknown
        const char* chunk;
    } cases[] = {
        {"16-bit stereo, 1 GiB", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 4, fourGiB / 4, "fmt "},
        {"16-bit stereo, 4 GiB and a frame", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 4, fourGiB + 4,
         "JUNK"},
        // The data fits a 32-bit size, the whole file with its header does not.
        {"16-bit stereo, 4 GiB less a frame", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 4, fourGiB - 4,
         "JUNK"},
        {"16-bit stereo, exactly 4 GiB", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 4, fourGiB, "JUNK"},
        {"24-bit mono, 3 GiB", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 3, 3 * (fourGiB / 4), "fmt "},
        {"24-bit mono, past 4 GiB", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 3, fourGiB + 3, "JUNK"},
        {"float stereo, 2 GiB", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 2, 8, fourGiB / 2, "fmt "},
        {"float stereo, past 4 GiB", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 2, 8, fourGiB + 8, "JUNK"},
        {"float stereo, unknown", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 2, 8, -1, "JUNK"},
    };
    const std::string dir = ::testing::TempDir() + "wav_header_test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/out.wav";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const int64_t expectedFrames = c.dataBytes < 0 ? -1 : c.dataBytes / c.frameBytes;
        std::vector<float> frames(64 * c.channels, 0.25f);
        {
            SoundFileWriter writer(path, c.format, c.channels, 48000, expectedFrames);
            writer.write(frames.data(), 64);
            writer.commit();
            commitFinishedOutputs();
        }
        EXPECT_EQ(firstChunk(path), c.chunk);
        // Either way the file stays a readable WAV of what was written.
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        EXPECT_EQ(info.frames, 64);
        // A downgraded RF64 file carries the extensible header.
        const int container = info.format & SF_FORMAT_TYPEMASK;
        EXPECT_TRUE(container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX) << info.format;
        EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, c.format & SF_FORMAT_SUBMASK);
        sf_close(file);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
