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

bool raisePriority() {
    sched_param p{};
    p.sched_priority = audioPriority;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
}

}  // namespace

RealtimePlayer::RealtimePlayer(HostedEffect& host, AlsaOutput& output, Setup setup,
                               SoundFileWriter* record)
    : host_(host),
      output_(output),
      setup_(std::move(setup)),
      record_(record),
      renderer_(&host, setup_.channels, setup_.blockFrames, true) {
    const size_t block = static_cast<size_t>(setup_.blockFrames);
    in_.assign(block * setup_.channels, 0.0f);
    out_.assign(block * setup_.channels, 0.0f);
    device_.assign(block * 2, 0.0f);
    tailLeft_ = setup_.loop ? 0 : setup_.tailFrames;
    if (record_ != nullptr)
        ring_ =
            std::make_unique<SampleRing>(static_cast<size_t>(setup_.sampleRate) * 2 * ringSeconds);
}

RealtimePlayer::~RealtimePlayer() {
    if (audio_.joinable() || recorder_.joinable()) stop(true);
}

void RealtimePlayer::start() {
    if (record_ != nullptr) recorder_ = std::thread([this] { recordLoop(); });
    audio_ = std::thread([this] { audioLoop(); });
}

int RealtimePlayer::nextBlock(float* in) {
    const int64_t total = static_cast<int64_t>(setup_.source.size()) / setup_.channels;
    const int channels = setup_.channels;
    if (setup_.loop && total > 0 && position_ >= total) position_ = 0;
    if (position_ < total) {
        // The same block boundaries as an offline render: whole blocks, then what is left.
        const int n = static_cast<int>(std::min<int64_t>(setup_.blockFrames, total - position_));
        std::memcpy(in, setup_.source.data() + position_ * channels, sizeof(float) * n * channels);
        position_ += n;
        return n;
    }
    if (tailLeft_ > 0) {
        const int n = static_cast<int>(std::min<int64_t>(setup_.blockFrames, tailLeft_));
        std::fill(in, in + static_cast<size_t>(n) * channels, 0.0f);
        tailLeft_ -= n;
        return n;
    }
    return 0;
}

void RealtimePlayer::audioLoop() {
    realtimePriority_.store(raisePriority());
    const auto started = std::chrono::steady_clock::now();
    int64_t sent = 0;
    while (!stopRequested_.load(std::memory_order_relaxed)) {
        int frames = 0;
        bool ringFull = false;
        {
            // Everything but the device write is watched for heap use.
            WatchedScope watch;
            frames = nextBlock(in_.data());
            if (frames > 0) {
                if (bypass_.load(std::memory_order_relaxed))
                    std::copy(in_.begin(),
                              in_.begin() + static_cast<size_t>(frames) * setup_.channels,
                              out_.begin());
                else
                    renderer_.run(in_.data(), out_.data(), frames);
                // A mono file sounds from both outputs.
                for (int i = 0; i < frames; ++i) {
                    const float* frame = out_.data() + static_cast<size_t>(i) * setup_.channels;
                    device_[2 * i] = frame[0];
                    device_[2 * i + 1] = frame[setup_.channels - 1];
                }
                if (ring_ && !ring_->push(device_.data(), static_cast<size_t>(frames) * 2))
                    ringFull = true;
            }
            heapCalls_.store(AllocationCounter::watchedEvents(), std::memory_order_relaxed);
        }
        if (frames == 0) break;
        if (ringFull)
            recordingLost_.fetch_add(static_cast<int64_t>(frames) * 2, std::memory_order_relaxed);
        int64_t underruns = underruns_.load(std::memory_order_relaxed);
        const bool ok = output_.write(device_.data(), frames, &underruns);
        underruns_.store(underruns, std::memory_order_relaxed);
        if (!ok) {
            deviceFailed_.store(true);
            break;
        }
        sent += frames;
        framesPlayed_.store(sent, std::memory_order_relaxed);
        // A device that takes sound faster than it plays (ALSA's null device) is kept to the
        // clock, so the transport and the window follow the sound as on a sound card.
        const int64_t ahead = sent - output_.bufferFrames();
        if (ahead > 0) {
            const auto due =
                started + std::chrono::microseconds(ahead * 1000000 / setup_.sampleRate);
            if (due > std::chrono::steady_clock::now()) std::this_thread::sleep_until(due);
        }
    }
    finished_.store(true);
}

void RealtimePlayer::recordLoop() {
    std::vector<float> chunk(static_cast<size_t>(setup_.sampleRate) * 2 / 10);
    for (;;) {
        const bool last = recordingDone_.load();
        size_t n;
        while ((n = ring_->pop(chunk.data(), chunk.size() & ~size_t(1))) > 0) {
            if (!recordingError_.empty()) continue;
            try {
                record_->write(chunk.data(), static_cast<int64_t>(n / 2));
            } catch (const ToolError& e) {
                recordingError_ = e.what();
            }
        }
        if (last) return;
        std::this_thread::sleep_for(recordInterval);
    }
}

RealtimePlayer::Report RealtimePlayer::stop(bool stopNow) {
    if (stopNow) stopRequested_.store(true);
    if (audio_.joinable()) audio_.join();
    if (stopNow)
        output_.drop();
    else if (!deviceFailed_.load())
        output_.drain();
    recordingDone_.store(true);
    if (recorder_.joinable()) recorder_.join();
    Report r;
    r.framesPlayed = framesPlayed_.load();
    r.underruns = underruns_.load();
    r.heapCalls = heapCalls_.load();
    r.recordingLost = recordingLost_.load();
    r.realtimePriority = realtimePriority_.load();
    r.deviceFailed = deviceFailed_.load();
    r.recordingError = recordingError_;
    return r;
}
