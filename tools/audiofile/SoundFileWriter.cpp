#include "tools/audiofile/SoundFileWriter.h"

#include "tools/support/ToolError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Vorbis quality for Ogg output, 0 (small) to 1 (best).
constexpr double vorbisQuality = 0.6;
// Plain WAV counts its bytes in 32 bits; headroom for the header and the closing chunks.
constexpr int64_t plainWavDataLimit = 0xFFFFFFFFll - (1 << 20);

using Io = SoundFileWriter::Io;

sf_count_t ioLength(void* user) {
    struct stat st {};
    return fstat(static_cast<Io*>(user)->fd, &st) == 0 ? st.st_size : 0;
}

sf_count_t ioSeek(sf_count_t offset, int whence, void* user) {
    Io* io = static_cast<Io*>(user);
    off_t at = lseek(io->fd, offset, whence);
    if (at < 0 && io->error == 0) io->error = errno;
    return at;
}

sf_count_t ioRead(void* data, sf_count_t count, void* user) {
    ssize_t n = read(static_cast<Io*>(user)->fd, data, static_cast<size_t>(count));
    return n < 0 ? 0 : n;
}

sf_count_t ioWrite(const void* data, sf_count_t count, void* user) {
    Io* io = static_cast<Io*>(user);
    const auto* p = static_cast<const char*>(data);
    sf_count_t done = 0;
    while (done < count) {
        ssize_t n = ::write(io->fd, p + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (io->error == 0) io->error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    return done;
}

sf_count_t ioTell(void* user) { return lseek(static_cast<Io*>(user)->fd, 0, SEEK_CUR); }

bool isPipe(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

bool isIntegerEncoding(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS:
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III: return false;
    default: return true;
    }
}

int bytesPerSample(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 1;
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_DOUBLE: return 8;
    default: return 4;
    }
}

}  // namespace

SoundFileWriter::SoundFileWriter(const std::string& path, int format, int channels, int sampleRate,
                                 int64_t expectedFrames)
    : shownName(path == "-" ? "standard output" : path),
      channels(channels) {
    struct stat st {};
    if (path == "-") {
        ioState.fd = STDOUT_FILENO;
    } else if (stat(linkTarget(path).c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
               !S_ISDIR(st.st_mode)) {
        // A device or a FIFO: renaming a file over it would replace the node itself.
        ioState.fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (ioState.fd < 0) fail(std::strerror(errno));
        ownsDescriptor = true;
    } else {
        pending = std::make_unique<PendingFile>(path);
        ioState.fd = pending->descriptor();
    }
    const int container = format & SF_FORMAT_TYPEMASK;
    if ((container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX) &&
        (expectedFrames < 0 ||
         expectedFrames > plainWavDataLimit / (channels * bytesPerSample(format))))
        format = SF_FORMAT_RF64 | (format & SF_FORMAT_SUBMASK);
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    if (isPipe(ioState.fd)) {
        // libsndfile writes pipes itself, in the formats that need no seeking.
        file = sf_open_fd(ioState.fd, SFM_WRITE, &info, SF_FALSE);
    } else {
        SF_VIRTUAL_IO io{ioLength, ioSeek, ioRead, ioWrite, ioTell};
        file = sf_open_virtual(&io, SFM_WRITE, &info, &ioState);
    }
    if (file == nullptr) fail(sf_strerror(nullptr));
    // A small file started as RF64 ends as plain WAV.
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64)
        sf_command(file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    // The peak chunk carries the time of writing; without it the same render gives the same
    // bytes.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // Integer files clip overs instead of wrapping them around.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS) {
        double quality = vorbisQuality;
        sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    }
    integerEncoding = isIntegerEncoding(format);
}

SoundFileWriter::~SoundFileWriter() {
    if (file != nullptr) sf_close(file);
    if (ownsDescriptor) close(ioState.fd);
}

void SoundFileWriter::fail(const std::string& why) {
    throw processingError("cannot write " + shownName + ": " + why);
}

void SoundFileWriter::write(const float* interleaved, int64_t count) {
    const int64_t samples = count * channels;
    for (int64_t i = 0; i < samples; ++i) {
        float v = std::fabs(interleaved[i]);
        if (v > peak_) peak_ = v;
        if (v > 1.0f && integerEncoding) ++clipped;
    }
    sf_count_t written = sf_writef_float(file, interleaved, count);
    if (ioState.error != 0) fail(std::strerror(ioState.error));
    if (written != count) fail(sf_strerror(file));
}

void SoundFileWriter::commit() {
    int result = sf_close(file);
    file = nullptr;
    if (ioState.error != 0) fail(std::strerror(ioState.error));
    if (result != 0) fail(sf_error_number(result));
    if (ownsDescriptor) {
        ownsDescriptor = false;
        if (close(ioState.fd) != 0) fail(std::strerror(errno));
    }
    if (pending) pending->commit();
}

void writeSoundFile(const std::string& path, int format, int channels, int sampleRate,
                    const std::vector<float>& interleaved) {
    const int64_t frames = static_cast<int64_t>(interleaved.size()) / channels;
    SoundFileWriter writer(path, format, channels, sampleRate, frames);
    writer.write(interleaved.data(), frames);
    writer.commit();
}

std::string decibelsFullScale(double linear) {
    char text[32];
    if (linear <= 0.0) return "-inf dBFS";
    std::snprintf(text, sizeof text, "%+.1f dBFS", 20.0 * std::log10(linear));
    return text;
}
