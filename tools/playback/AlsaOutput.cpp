#include "tools/playback/AlsaOutput.h"

#include "tools/support/ToolError.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <cstdarg>

namespace {

// A tenth of a second between the audio thread and the sound: short enough to follow a
// fader, long enough to ride out a busy moment.
constexpr unsigned latencyMicroseconds = 100000;

// The library's own diagnostics would repeat what our messages say, in its words.
void quietLibrary(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

AlsaOutput::AlsaOutput(const std::string& device, int sampleRate) : device_(device) {
    snd_lib_error_set_handler(quietLibrary);
    int error = snd_pcm_open(&pcm_, device.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
    if (error < 0) {
        pcm_ = nullptr;
        throw processingError("cannot open audio device \"" + device +
                              "\": " + snd_strerror(error));
    }
    // Resampling allowed: the plug layer converts a rate the hardware lacks.
    error = snd_pcm_set_params(pcm_, SND_PCM_FORMAT_FLOAT, SND_PCM_ACCESS_RW_INTERLEAVED, 2,
                               static_cast<unsigned>(sampleRate), 1, latencyMicroseconds);
    if (error < 0) {
        snd_pcm_close(pcm_);
        pcm_ = nullptr;
        throw processingError(
            "audio device \"" + device + "\" cannot play " + std::to_string(sampleRate) +
            " Hz stereo float: " + snd_strerror(error) + " (a \"plug:\" device converts)");
    }
    snd_pcm_uframes_t buffer = 0, period = 0;
    if (snd_pcm_get_params(pcm_, &buffer, &period) == 0) bufferFrames_ = static_cast<int>(buffer);
    if (bufferFrames_ <= 0) bufferFrames_ = static_cast<int>(sampleRate / 10);
}

AlsaOutput::~AlsaOutput() {
    if (pcm_ != nullptr) snd_pcm_close(pcm_);
}

bool AlsaOutput::write(const float* interleaved, int frames, int64_t* underruns) {
    while (frames > 0) {
        snd_pcm_sframes_t n =
            snd_pcm_writei(pcm_, interleaved, static_cast<snd_pcm_uframes_t>(frames));
        if (n == -EAGAIN || n == -EINTR) continue;
        if (n < 0) {
            if (n == -EPIPE) ++*underruns;
            // Recovers an underrun (-EPIPE) or a suspended device (-ESTRPIPE) without a word.
            if (snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0) return false;
            continue;
        }
        interleaved += n * 2;
        frames -= static_cast<int>(n);
    }
    return true;
}

void AlsaOutput::drain() { snd_pcm_drain(pcm_); }

void AlsaOutput::drop() { snd_pcm_drop(pcm_); }
