/*
 * Opens a sound file through libsndfile and hands out its samples as float frames, turning each
 * failure it detects into a processing error that names the path; the info filled in at opening
 * answers the header's queries.
 */
#include "tools/SoundFileReader.h"

#include "tools/ToolError.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

SoundFileReader::SoundFileReader(const std::string& path) : path_(path) {
    struct stat st {};
    // The system checks come before sf_open so that errno gives the reason in plain words.
    if (stat(path.c_str(), &st) != 0)
        throw processingError("cannot open input " + path + ": " + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) throw processingError("cannot open input " + path + ": it is a folder");
    if (access(path.c_str(), R_OK) != 0)
        throw processingError("cannot open input " + path + ": " + std::strerror(errno));
    file_ = sf_open(path.c_str(), SFM_READ, &info_);
    if (file_ == nullptr)
        throw processingError("unsupported or damaged sound file " + path + ": " +
                              sf_strerror(nullptr));
    if (info_.channels < 1 || info_.samplerate < 1)
        throw processingError("unsupported sound file " + path + ": no channels or no sample rate");
}

SoundFileReader::~SoundFileReader() {
    if (file_ != nullptr) sf_close(file_);
}

// The buffer must hold count times channels floats: 512 stereo frames need 1024.
int64_t SoundFileReader::read(float* interleaved, int64_t count) {
    sf_count_t got = sf_readf_float(file_, interleaved, count);
    // Zero frames means either the end or a failure; sf_error tells them apart.
    if (got < 0 || (got == 0 && sf_error(file_) != SF_ERR_NO_ERROR))
        throw processingError("cannot read " + path_ + ": " + sf_strerror(file_));
    return got;
}
