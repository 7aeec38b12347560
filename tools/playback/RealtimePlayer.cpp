/*
 * Plays a decoded file through the hosted effect on one thread, while an optional second thread
 * saves what was sent to the device. audioLoop gets a block from nextBlock, processes or bypasses
 * it, makes it stereo, offers it to the ring and writes it out; recordLoop empties the ring into
 * the file. The owner calls start once and ends with stop, which joins the audio thread before it
 * tells the recorder that no more is coming.
 */
#include "tools/playback/RealtimePlayer.h"

#include "tools/audiofile/SoundFileWriter.h"
#include "tools/support/ToolError.h"
#include "tools/validate/AllocationCounter.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// Above ordinary threads, below the system's own real-time work.
constexpr int audioPriority = 60;
// Seconds of stereo sound the recording ring holds while its thread writes the file.
constexpr int ringSeconds = 4;
constexpr auto recordInterval = std::chrono::milliseconds(20);

// Answers false when the system refuses real-time scheduling; playback then goes on at ordinary
// priority and the report says so.
bool raisePriority() {
    sched_param p{};
    p.sched_priority = audioPriority;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
}

}  // namespace

// given is moved from here, so the renderer reads setup instead. That works because the class
// declares setup before renderer, and members are initialised in that order.
RealtimePlayer::RealtimePlayer(HostedEffect& effect, AlsaOutput& device, Setup given,
                               SoundFileWriter* take)
    : host(effect),
      output(device),
      setup(std::move(given)),
      recording(take),
      renderer(&effect, setup.channels, setup.blockFrames, true) {
    // The buffers get their full size here so that the audio thread need not allocate. deviceBlock
    // has two channels even when the file has one.
    const size_t block = static_cast<size_t>(setup.blockFrames);
    inBlock.assign(block * setup.channels, 0.0f);
    outBlock.assign(block * setup.channels, 0.0f);
    deviceBlock.assign(block * 2, 0.0f);
    tailLeft = setup.loop ? 0 : setup.tailFrames;
    if (recording != nullptr)
        ring =
            std::make_unique<SampleRing>(static_cast<size_t>(setup.sampleRate) * 2 * ringSeconds);
}

RealtimePlayer::~RealtimePlayer() {
    // Destroying a std::thread that is still joinable ends the program, so an owner that did not
    // call stop gets an early one here.
    if (audioThread.joinable() || recordThread.joinable()) stop(true);
}

void RealtimePlayer::start() {
    if (recording != nullptr) recordThread = std::thread([this] { recordLoop(); });
    audioThread = std::thread([this] { audioLoop(); });
}

int RealtimePlayer::nextBlock(float* in) {
    const int64_t total = static_cast<int64_t>(setup.source.size()) / setup.channels;
    const int channels = setup.channels;
    if (setup.loop && total > 0 && position >= total) position = 0;
    // With 512-frame blocks a 1200-frame file gives 512, 512 and 176. The tail does not fill up
    // that short block but starts in one of its own, and a loop wraps on the next call.
    if (position < total) {
        // The same block boundaries as an offline render: whole blocks, then what is left.
        const int n = static_cast<int>(std::min<int64_t>(setup.blockFrames, total - position));
        std::memcpy(in, setup.source.data() + position * channels, sizeof(float) * n * channels);
        position += n;
        return n;
    }
    if (tailLeft > 0) {
        const int n = static_cast<int>(std::min<int64_t>(setup.blockFrames, tailLeft));
        std::fill(in, in + static_cast<size_t>(n) * channels, 0.0f);
        tailLeft -= n;
        return n;
    }
    return 0;
}

void RealtimePlayer::audioLoop() {
    realtimePriority.store(raisePriority());
    const auto started = std::chrono::steady_clock::now();
    int64_t sent = 0;
    while (!stopRequested.load(std::memory_order_relaxed)) {
        int frames = 0;
        bool ringFull = false;
        {
            // Everything but the device write is watched for heap use.
            WatchedScope watch;
            frames = nextBlock(inBlock.data());
            if (frames > 0) {
                // Read once per block, so a switch takes effect at a block boundary.
                if (bypass.load(std::memory_order_relaxed))
                    std::copy(inBlock.begin(),
                              inBlock.begin() + static_cast<size_t>(frames) * setup.channels,
                              outBlock.begin());
                else
                    renderer.run(inBlock.data(), outBlock.data(), frames);
                // A mono file sounds from both outputs.
                for (int i = 0; i < frames; ++i) {
                    const float* frame = outBlock.data() + static_cast<size_t>(i) * setup.channels;
                    deviceBlock[2 * i] = frame[0];
                    // The last channel is index 0 for mono and 1 for stereo, which covers both
                    // without a branch.
                    deviceBlock[2 * i + 1] = frame[setup.channels - 1];
                }
                // When the ring has no room the sound goes on and the block is counted as lost to
                // the recording; waiting for the file would hold up the device.
                if (ring && !ring->push(deviceBlock.data(), static_cast<size_t>(frames) * 2))
                    ringFull = true;
            }
            heapCalls.store(AllocationCounter::watchedEvents(), std::memory_order_relaxed);
        }
        if (frames == 0) break;
        if (ringFull)
            recordingLost.fetch_add(static_cast<int64_t>(frames) * 2, std::memory_order_relaxed);
        // write counts in a plain integer, so the total passes through a local copy. Loading and
        // storing separately loses nothing because only this thread changes it.
        int64_t counted = underruns.load(std::memory_order_relaxed);
        const bool ok = output.write(deviceBlock.data(), frames, &counted);
        underruns.store(counted, std::memory_order_relaxed);
        if (!ok) {
            deviceFailed.store(true);
            break;
        }
        sent += frames;
        framesPlayed_.store(sent, std::memory_order_relaxed);
        // A device that takes sound faster than it plays (ALSA's null device) is kept to the
        // clock, so the transport and the window follow the sound as on a sound card.
        const int64_t ahead = sent - output.bufferFrames();
        // At 44100 Hz with a 4410-frame buffer, 48510 frames sent are 44100 ahead, so the next
        // block waits until one second after the start. When write itself has waited that long,
        // due is past and there is no sleep.
        if (ahead > 0) {
            const auto due =
                started + std::chrono::microseconds(ahead * 1000000 / setup.sampleRate);
            if (due > std::chrono::steady_clock::now()) std::this_thread::sleep_until(due);
        }
    }
    // Set however the loop ended: end of the sound, a failed device or a requested stop.
    finished_.store(true);
}

void RealtimePlayer::recordLoop() {
    std::vector<float> chunk(static_cast<size_t>(setup.sampleRate) * 2 / 10);
    for (;;) {
        // The flag is read before the ring is emptied. Once it is true the audio thread has been
        // joined, so this pass takes everything; read afterwards, it could end the loop with
        // samples still waiting.
        const bool last = recordingDone.load();
        size_t n;
        // The mask makes the request even, so that no stereo frame is split: at 11025 Hz the chunk
        // has 2205 samples and 2204 are asked for.
        while ((n = ring->pop(chunk.data(), chunk.size() & ~size_t(1))) > 0) {
            // After a failed write the ring is still emptied but nothing more is written, and the
            // first error is kept.
            if (!recordingError.empty()) continue;
            try {
                recording->write(chunk.data(), static_cast<int64_t>(n / 2));
            } catch (const ToolError& e) {
                recordingError = e.what();
            }
        }
        if (last) return;
        std::this_thread::sleep_for(recordInterval);
    }
}

RealtimePlayer::Report RealtimePlayer::stop(bool stopNow) {
    if (stopNow) stopRequested.store(true);
    // Without stopNow this waits for the sound to run out, which a looping file does not do, so a
    // looping play must be stopped with stopNow set.
    if (audioThread.joinable()) audioThread.join();
    if (stopNow)
        output.drop();
    else if (!deviceFailed.load())
        output.drain();
    // Set only after the audio thread is joined, so nothing can be pushed behind the recorder's
    // last pass.
    recordingDone.store(true);
    if (recordThread.joinable()) recordThread.join();
    Report r;
    r.framesPlayed = framesPlayed_.load();
    r.underruns = underruns.load();
    r.heapCalls = heapCalls.load();
    r.recordingLost = recordingLost.load();
    r.realtimePriority = realtimePriority.load();
    r.deviceFailed = deviceFailed.load();
    // A plain string, readable here because the recording thread that writes it has been joined.
    r.recordingError = recordingError;
    return r;
}
