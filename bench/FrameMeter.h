// Processing time per frame, reported as the counters every audio benchmark shows:
// ns_per_frame and x_realtime (seconds of audio processed per second of processing). The
// time is the thread's CPU time, so that other load on the machine (parallel builds, say)
// does not count as ours; an audio thread's budget is what it computes.
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdint>
#include <string>

class FrameMeter {
public:
    // [bench] Frames are counted at this sample rate for the real-time factor.
    explicit FrameMeter(double sampleRate) : sampleRate(sampleRate) {}

    // [bench] Runs work, which processes frames frames, and adds the CPU time it took.
    // Returns those seconds, for State::SetIterationTime.
    template <class Work> double time(int64_t frames, Work&& work) {
        const double start = threadSeconds();
        work();
        const double seconds = threadSeconds() - start;
        totalSeconds += seconds;
        totalFrames += frames;
        return seconds;
    }

    double nsPerFrame() const {
        return totalFrames > 0 ? totalSeconds * 1e9 / double(totalFrames) : 0.0;
    }
    double realTimeFactor() const {
        return totalSeconds > 0.0 ? double(totalFrames) / sampleRate / totalSeconds : 0.0;
    }

    // [bench] Sets prefix + "ns_per_frame" and prefix + "x_realtime" on state.
    void report(benchmark::State& state, const std::string& prefix = "") const {
        state.counters[prefix + "ns_per_frame"] = nsPerFrame();
        state.counters[prefix + "x_realtime"] = realTimeFactor();
    }

private:
    static double threadSeconds() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }

    double sampleRate;
    double totalSeconds = 0.0;
    int64_t totalFrames = 0;
};
