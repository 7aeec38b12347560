// Real-time playback through the effect: an audio thread takes the decoded file block by
// block, runs it through the plug-in's processing entry and writes it to the device; a
// recording thread writes what was sent to a file. The threads and the user-interface thread
// share only atomics and a lock-free ring: nothing on the audio thread allocates, locks or
// touches a file while it processes.
#pragma once

#include "tools/playback/AlsaOutput.h"
#include "tools/render/BlockRenderer.h"
#include "tools/playback/SampleRing.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class HostedEffect;
class SoundFileWriter;

class RealtimePlayer {
public:
    struct Setup {
        std::vector<float> source;  // the whole file, interleaved
        int channels = 2;           // of the file: 1 or 2
        int sampleRate = 44100;
        int blockFrames = 512;
        int64_t tailFrames = 0;  // silence played through the effect after the file, unless looping
        bool loop = false;
    };

    struct Report {
        int64_t framesPlayed = 0;
        int64_t underruns = 0;
        int64_t heapCalls = 0;      // on the audio thread while it processed
        int64_t recordingLost = 0;  // samples the recording could not keep up with
        bool realtimePriority = false;
        bool deviceFailed = false;
        std::string recordingError;
    };

    // [main] The effect must be started for the setup's rate, block and channels;
    // take may be null. Nothing runs until start.
    RealtimePlayer(HostedEffect& effect, AlsaOutput& device, Setup given, SoundFileWriter* take);
    ~RealtimePlayer();
    RealtimePlayer(const RealtimePlayer&) = delete;
    RealtimePlayer& operator=(const RealtimePlayer&) = delete;

    // [main] Starts the audio thread (and the recording thread).
    void start();
    // [any] Bypass: the file goes to the device as it is and the effect is not called.
    void setBypass(bool on) { bypass.store(on); }
    bool bypassed() const { return bypass.load(); }
    // [any] The file (and its tail) has been sent, or the device failed.
    bool finished() const { return finished_.load(); }
    int64_t framesPlayed() const { return framesPlayed_.load(); }
    // [main] Stops the threads (early when stopNow, else once the sound has played
    // out), finishes the recording's writes and answers what happened.
    Report stop(bool stopNow);

private:
    void audioLoop();
    void recordLoop();
    // [audio] Fills the next input block; answers its frames (0: nothing left).
    int nextBlock(float* in);

    HostedEffect& host;
    AlsaOutput& output;
    Setup setup;
    SoundFileWriter* recording;
    BlockRenderer renderer;
    std::vector<float> inBlock, outBlock,
        deviceBlock;       // one block each, made before the thread starts
    int64_t position = 0;  // audio thread only: next frame of the source
    int64_t tailLeft = 0;  // audio thread only

    std::atomic<bool> bypass{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> recordingDone{false};
    std::atomic<int64_t> framesPlayed_{0};
    std::atomic<int64_t> underruns{0};
    std::atomic<int64_t> heapCalls{0};
    std::atomic<int64_t> recordingLost{0};
    std::atomic<bool> realtimePriority{false};
    std::atomic<bool> deviceFailed{false};
    std::unique_ptr<SampleRing> ring;
    std::string recordingError;  // recording thread until joined
    std::thread audioThread, recordThread;
};
