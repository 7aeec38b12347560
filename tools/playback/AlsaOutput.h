// One ALSA playback device, opened for interleaved 32-bit float stereo at one rate. Rates or
// encodings the hardware lacks are converted by ALSA's plug layer where the device name
// allows it ("default" does); otherwise the device is refused with a clear message.
#pragma once

#include <cstdint>
#include <string>

typedef struct _snd_pcm snd_pcm_t;

class AlsaOutput {
public:
    // [main] Opens the device; throws ToolError (processing) naming the device and why.
    AlsaOutput(const std::string& device, int sampleRate);
    ~AlsaOutput();
    AlsaOutput(const AlsaOutput&) = delete;
    AlsaOutput& operator=(const AlsaOutput&) = delete;

    // [audio] Writes frames stereo frames, waiting while the device is full. An
    // underrun is recovered and counted in *underruns; false when the device failed for good.
    bool write(const float* interleaved, int frames, int64_t* underruns);
    // [main, audio stopped] Lets what was written play out, or throws it away.
    void drain();
    void drop();

    // Frames the device holds: how far ahead of the sound a writer may be.
    int bufferFrames() const { return bufferFrames_; }
    const std::string& device() const { return device_; }

private:
    std::string device_;
    snd_pcm_t* pcm_ = nullptr;
    int bufferFrames_ = 0;
};
