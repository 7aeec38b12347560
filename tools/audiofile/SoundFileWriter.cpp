/*
 * Encodes interleaved float frames through libsndfile into a file, device or pipe, and keeps the
 * peak and a count of clipped samples on the way. The constructor picks one of three routes:
 * callbacks onto the output's own descriptor when it can seek, the same callbacks onto an unnamed
 * spool file for FLAC and MPEG into a pipe, or libsndfile's own descriptor writing for other
 * pipes. After the writes, one call to commit or commitNow closes the encoder, copies out a spool
 * if there is one, and then finishes the output. The callbacks share an Io record whose first
 * errno is checked after each write and after the close.
 */
#include "tools/audiofile/SoundFileWriter.h"

#include "tools/audiofile/OutputFormat.h"
#include "tools/support/ToolError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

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
    // The first errno is kept because later failures tend to be consequences of it. libsndfile's
    // own result carries no errno, so fail() takes the reason from here.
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
    // The system may accept part of a block, so the loop goes on from done until all of it is out.
    // A short count returned from here means a real failure.
    while (done < count) {
        ssize_t n = ::write(io->fd, p + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so a full disk is reported in its place.
            if (io->error == 0) io->error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    return done;
}

sf_count_t ioTell(void* user) { return lseek(static_cast<Io*>(user)->fd, 0, SEEK_CUR); }

// Unlisted encodings count as integer, including companded ones such as u-law, so samples beyond
// full scale are tallied as clipped for them.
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

constexpr int opusRates[] = {8000, 12000, 16000, 24000, 48000};

// Formats whose header is completed at the end, by going back: for a pipe they are written
// whole into an unnamed file first. (libsndfile would append the completed header.)
bool isWrittenWhole(int format) {
    const int container = format & SF_FORMAT_TYPEMASK;
    return container == SF_FORMAT_FLAC || container == SF_FORMAT_MPEG;
}

int bytesPerSample(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 1;
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_DOUBLE: return 8;
    // Covers 32-bit integer and float. Companded encodings land here too, and the larger figure
    // just moves them to RF64 sooner.
    default: return 4;
    }
}

}  // namespace

SoundFileWriter::SoundFileWriter(const std::string& path, int format, int channels, int sampleRate,
                                 int64_t expectedFrames)
    : shownName(path == "-" ? "standard output" : path),
      channels(channels) {
    // Comes before the OutputFile is made, so a refused format or rate never gets as far as
    // opening the output.
    checkOutputFormat(path, format, sampleRate);
    output = std::make_unique<OutputFile>(path);
    ioState.fd = output->descriptor();
    if (!output->seekable() && isWrittenWhole(format)) {
        // The header is final only at the end: the file is made whole first.
        FILE* unnamed = std::tmpfile();
        if (unnamed == nullptr) fail(std::string("no temporary file: ") + std::strerror(errno));
        // The duplicate keeps the unnamed file alive after fclose; its data goes away when spool
        // is closed.
        spool = dup(fileno(unnamed));
        std::fclose(unnamed);
        if (spool < 0) fail(std::string("no temporary file: ") + std::strerror(errno));
        ioState.fd = spool;
    }
    const int container = format & SF_FORMAT_TYPEMASK;
    // The limit is divided rather than the frame count multiplied, which cannot overflow. For
    // 16-bit stereo a frame is 4 bytes and 4293918719 / 4 gives 1073479679 frames; one more, or an
    // unknown length, selects RF64 with the same encoding.
    if ((container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX) &&
        (expectedFrames < 0 ||
         expectedFrames > plainWavDataLimit / (channels * bytesPerSample(format))))
        format = SF_FORMAT_RF64 | (format & SF_FORMAT_SUBMASK);
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    if (!output->seekable() && spool < 0) {
        // libsndfile writes pipes itself, in the formats that need no seeking.
        // It closes what it is given when it fails, whatever it is told: it gets a copy.
        const int copy = dup(ioState.fd);
        // On this route the callbacks are not used and ioState.error stays 0, so failures show in
        // libsndfile's own results.
        file = copy < 0 ? nullptr : sf_open_fd(copy, SFM_WRITE, &info, SF_TRUE);
    } else {
        SF_VIRTUAL_IO io{ioLength, ioSeek, ioRead, ioWrite, ioTell};
        // libsndfile holds the address of ioState until sf_close, so it is a member and must
        // outlive file.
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
    // Still set when no commit closed it, as after an exception; the output is then left
    // unfinished.
    if (file != nullptr) sf_close(file);
    if (spool >= 0) close(spool);
}

void SoundFileWriter::fail(const std::string& why) {
    throw processingError("cannot write " + shownName + ": " + why);
}

// Peak and clipping are measured on the input, before any clipping: 1.0 is not counted, 1.2 is
// counted for an integer encoding, and for a float one it just raises the peak.
void SoundFileWriter::write(const float* interleaved, int64_t count) {
    const int64_t samples = count * channels;
    for (int64_t i = 0; i < samples; ++i) {
        float v = std::fabs(interleaved[i]);
        if (v > peak_) peak_ = v;
        if (v > 1.0f && integerEncoding) ++clipped;
    }
    sf_count_t written = sf_writef_float(file, interleaved, count);
    // Checked ahead of the count so that the message gives the system's reason, such as a full
    // disk, rather than libsndfile's general one.
    if (ioState.error != 0) fail(std::strerror(ioState.error));
    if (written != count) fail(sf_strerror(file));
}

void SoundFileWriter::commit() {
    finishHeader();
    output->finish();
}

void SoundFileWriter::commitNow() {
    finishHeader();
    output->finishNow();
}

void SoundFileWriter::finishHeader() {
    int result = sf_close(file);
    // Cleared before any fail() so that the destructor does not close it a second time.
    file = nullptr;
    // Closing flushes buffered sound and the final header through ioWrite, so an error can first
    // appear here.
    if (ioState.error != 0) fail(std::strerror(ioState.error));
    if (result != 0) fail(sf_error_number(result));
    if (spool >= 0) copySpoolOut();
}

void SoundFileWriter::copySpoolOut() {
    // The encoder leaves the position wherever its last write ended; the copy must begin at the
    // first byte.
    if (lseek(spool, 0, SEEK_SET) != 0) fail(std::strerror(errno));
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = read(spool, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(std::strerror(errno));
        if (n == 0) break;
        output->write(buffer.data(), static_cast<size_t>(n));
    }
}

void checkOutputFormat(const std::string& path, int format, int sampleRate) {
    if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS &&
        std::find(std::begin(opusRates), std::end(opusRates), sampleRate) == std::end(opusRates))
        throw processingError("Opus takes 8000, 12000, 16000, 24000 or 48000 Hz, and the sound "
                              "is at " +
                              std::to_string(sampleRate) +
                              " Hz; write another format, or the sound at one of those rates");
    refuseTerminalOutput(path);
    // FLAC and MPEG pass the list below because the constructor spools them; AU and Ogg go out
    // directly.
    if (!isStreamOutput(path)) return;
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_AU:
    case SF_FORMAT_OGG:
    case SF_FORMAT_MPEG:
    case SF_FORMAT_FLAC: return;
    default:
        throw usageError(upperFormatName(format) + " cannot be written to a pipe here: give a " +
                         "file, or --format au, flac, ogg, opus or mp3");
    }
}

void writeSoundFile(const std::string& path, int format, int channels, int sampleRate,
                    const std::vector<float>& interleaved) {
    // Needs a nonzero channel count. A trailing partial frame is dropped: 7 samples in stereo make
    // 3 frames.
    const int64_t frames = static_cast<int64_t>(interleaved.size()) / channels;
    SoundFileWriter writer(path, format, channels, sampleRate, frames);
    writer.write(interleaved.data(), frames);
    writer.commit();
}

// The sign is always printed: 1.0 gives +0.0 dBFS, 0.5 gives -6.0 dBFS. Zero and negative input is
// answered before the logarithm.
std::string decibelsFullScale(double linear) {
    char text[32];
    if (linear <= 0.0) return "-inf dBFS";
    std::snprintf(text, sizeof text, "%+.1f dBFS", 20.0 * std::log10(linear));
    return text;
}
