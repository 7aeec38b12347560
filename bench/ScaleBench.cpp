// How the cost grows with the work: many instances processed in turn on one thread (each
// brings its own delay lines into the caches), and one instance at higher sample rates, with
// the CPU time per second of audio and the heap each instance holds at that rate.
// Usage: lrm-bench-scale [--plugin=PATH] [--markdown=FILE] [benchmark options].
#include "bench/BenchEffect.h"
#include "bench/BenchProgram.h"
#include "bench/FrameMeter.h"
#include "bench/MarkdownSummary.h"
#include "bench/NoiseBuffer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t channels = 2;
constexpr int32_t blockFrames = 512;
constexpr float baseRate = 44100.0f;
constexpr int instanceCounts[] = {1, 8, 64};
constexpr float rates[] = {44100.0f, 96000.0f, 192000.0f};

// [bench] count switched-on instances of program "Standard" (filters and gate off),
// their tanks filled with noise; empty with error set when one does not open.
std::vector<std::unique_ptr<HostedEffect>> openInstances(const std::string& path, int count,
                                                         float rate, NoiseBuffer& noise,
                                                         float* const* outputs,
                                                         std::string& error) {
    std::vector<std::unique_ptr<HostedEffect>> effects;
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<HostedEffect> effect = openEffect(path, error);
        if (!effect) return {};
        applyProgram(*effect, benchsetting::plain);
        effect->start(rate, blockFrames, channels);
        const auto warmUpBlocks =
            static_cast<int64_t>(std::ceil(benchsetting::warmUpSeconds * rate / blockFrames));
        for (int64_t b = 0; b < warmUpBlocks; ++b)
            processReplace(*effect, noise.next(blockFrames), outputs, blockFrames);
        effects.push_back(std::move(effect));
    }
    return effects;
}

// Each iteration hands one block to every instance in turn, as a host with many tracks does;
// the time is per frame of one instance.
void runInstances(benchmark::State& state, const std::string& path, int count, float rate) {
    NoiseBuffer noise(channels, benchsetting::noiseFrames, benchsetting::noisePeak,
                      benchsetting::noiseSeed);
    std::vector<std::vector<float>> out(channels, std::vector<float>(blockFrames));
    float* outputs[channels] = {out[0].data(), out[1].data()};
    std::string error;
    // A first instance keeps the module's and the platform layer's one-time allocations out
    // of the heap count.
    std::unique_ptr<HostedEffect> primer = openEffect(path, error);
    if (!primer) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int64_t heapBefore = heapInUse();
    std::vector<std::unique_ptr<HostedEffect>> effects =
        openInstances(path, count, rate, noise, outputs, error);
    if (effects.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int64_t heapPerInstance = (heapInUse() - heapBefore) / count;

    const int32_t rounds = std::max(1, benchsetting::framesPerIteration / blockFrames / count);
    FrameMeter meter(rate);
    for (auto _ : state) {
        state.SetIterationTime(meter.time(int64_t(rounds) * blockFrames * count, [&] {
            for (int32_t r = 0; r < rounds; ++r)
                for (auto& effect : effects)
                    processReplace(*effect, noise.next(blockFrames), outputs, blockFrames);
        }));
        benchmark::DoNotOptimize(out[0].data());
        benchmark::ClobberMemory();
    }
    meter.report(state);
    // What a host's audio thread spends on one second of this instance's audio.
    state.counters["cpu_ms_per_audio_s"] = meter.nsPerFrame() * rate * 1e-6;
    state.counters["heap_bytes"] = static_cast<double>(heapPerInstance);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = takeOption(argc, argv, "plugin", defaultPluginPath());
    for (int count : instanceCounts) {
        const std::string name = "instances/" + std::to_string(count);
        benchmark::RegisterBenchmark(
            name.c_str(), [=](benchmark::State& s) { runInstances(s, path, count, baseRate); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    for (float rate : rates) {
        const std::string name = "rate/" + std::to_string(static_cast<int>(rate)) + "Hz";
        benchmark::RegisterBenchmark(name.c_str(),
                                     [=](benchmark::State& s) { runInstances(s, path, 1, rate); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    return runWithSummary(argc, argv,
                          {"ns_per_frame", "x_realtime", "cpu_ms_per_audio_s", "heap_bytes"});
}
