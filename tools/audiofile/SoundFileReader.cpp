#include "tools/audiofile/SoundFileReader.h"

#include "tools/support/ToolError.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// libsndfile trims the data length of a cut-off file to what is there and notes both in its
// log ("data : 8820 (should be 3956)"): the first figure is what the header promised.
int64_t promisedFromLog(SNDFILE* file, int64_t frames) {
    std::vector<char> log(16384, '\0');
    sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()) - 1);
    for (const char* chunk : {"\ndata : ", "\nSSND : "}) {
        const char* at = std::strstr(log.data(), chunk);
        if (at == nullptr) continue;
        char* end = nullptr;
        double promised = std::strtod(at + std::strlen(chunk), &end);
        const char* should = std::strstr(end, "(should be ");
        const char* line = std::strchr(end, '\n');
        if (should == nullptr || (line != nullptr && should > line)) continue;
        double present = std::strtod(should + std::strlen("(should be "), nullptr);
        if (present > 0.0 && promised > present)
            return std::llround(static_cast<double>(frames) * promised / present);
    }
    return frames;
}

}  // namespace

SoundFileReader::SoundFileReader(const std::string& path)
    : name_(path == "-" ? "standard input" : path) {
    if (path == "-") {
        file = sf_open_fd(STDIN_FILENO, SFM_READ, &info, SF_FALSE);
    } else {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0)
            throw processingError("cannot open input " + path + ": " + std::strerror(errno));
        if (S_ISDIR(st.st_mode))
            throw processingError("cannot open input " + path + ": it is a folder");
        if (access(path.c_str(), R_OK) != 0)
            throw processingError("cannot open input " + path + ": " + std::strerror(errno));
        file = sf_open(path.c_str(), SFM_READ, &info);
    }
    if (file == nullptr)
        throw processingError("unsupported or damaged sound file " + name_ + ": " +
                              sf_strerror(nullptr));
    // The destructor does not run for a constructor that throws: the file closes here.
    auto refuse = [this](const std::string& why) {
        sf_close(file);
        file = nullptr;
        throw processingError(why);
    };
    if (info.channels < 1 || info.samplerate < 1)
        refuse("unsupported sound file " + name_ + ": no channels or no sample rate");
    if (info.samplerate < lowestSampleRate || info.samplerate > highestSampleRate)
        refuse(name_ + " is at " + std::to_string(info.samplerate) + " Hz; sample rates from " +
               std::to_string(lowestSampleRate) + " to " + std::to_string(highestSampleRate) +
               " Hz can be rendered");
    promised = frames() > 0 ? promisedFromLog(file, frames()) : 0;
}

SoundFileReader::~SoundFileReader() {
    if (file != nullptr) sf_close(file);
}

int64_t SoundFileReader::read(float* interleaved, int64_t count) {
    sf_count_t got = sf_readf_float(file, interleaved, count);
    if (got < 0 || (got == 0 && sf_error(file) != SF_ERR_NO_ERROR))
        throw processingError("cannot read " + name_ + ": " + sf_strerror(file));
    return got;
}
