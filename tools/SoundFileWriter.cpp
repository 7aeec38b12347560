/*
 * Encodes float frames through libsndfile into a pending file, which takes its final name only
 * when commit() succeeds. The constructor opens the encoder on the pending file's descriptor,
 * write() may then be called repeatedly, and commit() comes last, since it closes the encoder.
 */
#include "tools/SoundFileWriter.h"

#include "tools/ToolError.h"

namespace {

// Vorbis quality for Ogg output, 0 (small) to 1 (best).
constexpr double vorbisQuality = 0.6;

} // namespace

SoundFileWriter::SoundFileWriter(const std::string& path, int format, int channels,
                                 int sampleRate)
    : pending_(path) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    // SF_FALSE keeps sf_close from closing the descriptor, which belongs to pending_.
    file_ = sf_open_fd(pending_.descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (file_ == nullptr)
        throw processingError("cannot write " + path + ": " + sf_strerror(nullptr));
    // The peak chunk carries the time of writing; without it the same render gives the same
    // bytes.
    sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // Integer files clip overs instead of wrapping them around.
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS) {
        double quality = vorbisQuality;
        sf_command(file_, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    }
}

SoundFileWriter::~SoundFileWriter() {
    if (file_ != nullptr) sf_close(file_);
}

void SoundFileWriter::write(const float* interleaved, int64_t count) {
    if (sf_writef_float(file_, interleaved, count) != count)
        throw processingError("cannot write " + pending_.finalPath() + ": " + sf_strerror(file_));
}

void SoundFileWriter::commit() {
    int result = sf_close(file_);
    // Cleared before the result is checked, so that the destructor does not close the handle a
    // second time when this throws.
    file_ = nullptr;
    if (result != 0)
        throw processingError("cannot write " + pending_.finalPath() + ": " +
                              sf_error_number(result));
    // Comes after sf_close, which still writes buffered data and the final header.
    pending_.commit();
}

void writeSoundFile(const std::string& path, int format, int channels, int sampleRate,
                    const std::vector<float>& interleaved) {
    SoundFileWriter writer(path, format, channels, sampleRate);
    // Floats become frames here: 6 floats in stereo are 3 frames. channels must not be zero.
    writer.write(interleaved.data(), static_cast<int64_t>(interleaved.size()) / channels);
    writer.commit();
}
