// Wall-clock time per processed frame, reported as the counters every audio benchmark shows:
// ns_per_frame and x_realtime (seconds of audio processed per second of wall time).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

class FrameMeter {
public:
    // [bench thread] Frames are counted at this sample rate for the real-time factor.
    explicit FrameMeter(double sampleRate) : sampleRate_(sampleRate) {}

    // [bench thread] Runs work, which processes frames frames, and adds its wall time.
    // Returns the seconds it took, for State::SetIterationTime.
    template <class Work>
    double time(int64_t frames, Work&& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto stop = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(stop - start).count();
        seconds_ += seconds;
        frames_ += frames;
        return seconds;
    }

    double nsPerFrame() const { return frames_ > 0 ? seconds_ * 1e9 / double(frames_) : 0.0; }
    double realTimeFactor() const {
        return seconds_ > 0.0 ? double(frames_) / sampleRate_ / seconds_ : 0.0;
    }

    // [bench thread] Sets prefix + "ns_per_frame" and prefix + "x_realtime" on state.
    void report(benchmark::State& state, const std::string& prefix = "") const {
        state.counters[prefix + "ns_per_frame"] = nsPerFrame();
        state.counters[prefix + "x_realtime"] = realTimeFactor();
    }

private:
    double sampleRate_;
    double seconds_ = 0.0;
    int64_t frames_ = 0;
};
