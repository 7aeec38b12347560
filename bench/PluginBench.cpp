// The plug-in as a host sees it: processReplace through the descriptor, with the effect's
// lock and every layer in between; and the heap one switched-on instance holds.
// Usage: lrm-bench-plugin [--plugin=PATH] [--markdown=FILE] [benchmark options].
#include "bench/BenchEffect.h"
#include "bench/BenchProgram.h"
#include "bench/FrameMeter.h"
#include "bench/MarkdownSummary.h"
#include "bench/NoiseBuffer.h"
#include "hostkit/HostedEffect.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// One measured configuration: channels is what start is told, while blockFrames sizes both output
// buffers and every process call.
struct PluginCase {
    const char* layout;
    int32_t channels;
    float sampleRate;
    int32_t blockFrames;
};

// The reference case first, then one change at a time.
constexpr PluginCase cases[] = {
    {"stereo", 2, 44100.0f, 512},  {"mono", 1, 44100.0f, 512},   {"stereo", 2, 44100.0f, 64},
    {"stereo", 2, 44100.0f, 4096}, {"stereo", 2, 96000.0f, 512},
};

constexpr int32_t hostChannels = 2;  // the host always hands over both buffers
constexpr float instanceRates[] = {44100.0f, 192000.0f};
constexpr int32_t instanceBlockFrames = 512;

// Opens a fresh effect on each call, and the library may call this several times while it settles
// the iteration count; opening and warm-up stay outside the metered time.
void runCase(benchmark::State& state, const std::string& pluginPath, BenchProgram program,
             PluginCase c) {
    std::string error;
    std::unique_ptr<HostedEffect> effect = openEffect(pluginPath, error);
    if (!effect) {
        state.SkipWithError(error.c_str());
        return;
    }
    applyProgram(*effect, program);
    effect->start(c.sampleRate, c.blockFrames, c.channels);

    NoiseBuffer noise(hostChannels, benchsetting::noiseFrames, benchsetting::noisePeak,
                      benchsetting::noiseSeed);
    std::vector<std::vector<float>> out(hostChannels, std::vector<float>(c.blockFrames));
    // The pointers stay valid because the vectors are never resized; the two initialisers tie this
    // line to hostChannels being 2.
    float* outputs[hostChannels] = {out[0].data(), out[1].data()};

    // Rounded up so that the warm-up is never shorter than asked: one second at 44100 Hz in blocks
    // of 512 would be 86.13, hence 87 blocks.
    const auto warmUpBlocks =
        static_cast<int64_t>(std::ceil(benchsetting::warmUpSeconds * c.sampleRate / c.blockFrames));
    bool passThrough = true;
    for (int64_t b = 0; b < warmUpBlocks; ++b) {
        float* const* in = noise.next(c.blockFrames);
        processReplace(*effect, in, outputs, c.blockFrames);
        // Each pass overwrites the result, so the last warm-up block alone decides, by exact
        // comparison of the first channel.
        passThrough = std::equal(out[0].begin(), out[0].end(), in[0]);
    }
    // A pass-through effect gives numbers that say nothing about the reverb.
    if (passThrough) state.SetLabel("output equals input: is the reverb linked in?");

    // Small blocks are grouped so that one iteration covers similar work in each case: for 4096
    // frames, 64 blocks of 64 or 8 of 512. A block larger than the target still runs once.
    const int32_t blocks = std::max(1, benchsetting::framesPerIteration / c.blockFrames);
    const int64_t frames = int64_t(blocks) * c.blockFrames;
    FrameMeter meter(c.sampleRate);
    for (auto _ : state) {
        state.SetIterationTime(meter.time(frames, [&] {
            for (int32_t b = 0; b < blocks; ++b)
                processReplace(*effect, noise.next(c.blockFrames), outputs, c.blockFrames);
        }));
        // Together these make the compiler treat the output as read, so the processing cannot be
        // dropped as unused.
        benchmark::DoNotOptimize(out[0].data());
        benchmark::ClobberMemory();
    }
    meter.report(state);
}

// The heap a second instance adds once switched on: the first keeps the module and the
// platform layer's one-time allocations out of the count.
void runInstanceHeap(benchmark::State& state, const std::string& pluginPath, float rate) {
    std::string error;
    std::unique_ptr<HostedEffect> first = openEffect(pluginPath, error);
    if (!first) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Switched on as well, so that one-time allocations made by start also fall before the first
    // reading.
    first->start(rate, instanceBlockFrames, hostChannels);
    int64_t bytes = 0;
    for (auto _ : state) {
        const int64_t before = heapInUse();
        std::unique_ptr<HostedEffect> second = openEffect(pluginPath, error);
        if (!second) {
            state.SkipWithError(error.c_str());
            return;
        }
        second->start(rate, instanceBlockFrames, hostChannels);
        // Read while second is still alive; it is destroyed as the iteration ends, so the next
        // reading of before again sees only first. The last iteration's figure is the one
        // reported.
        bytes = heapInUse() - before;
    }
    state.counters["heap_bytes"] = static_cast<double>(bytes);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string pluginPath = takeOption(argc, argv, "plugin", defaultPluginPath());
    for (const BenchProgram& program : benchsetting::programs) {
        for (const PluginCase& c : cases) {
            // The cast keeps decimals out of the name, giving for example stereo/44100Hz/512 after
            // the program's label.
            const std::string name = std::string("plugin/") + program.label + "/" + c.layout + "/" +
                                     std::to_string(static_cast<int>(c.sampleRate)) + "Hz/" +
                                     std::to_string(c.blockFrames);
            // Captured by copy, since the benchmark runs only after these loops have ended. Manual
            // time is needed because runCase sets each iteration's time itself.
            benchmark::RegisterBenchmark(
                name.c_str(), [=](benchmark::State& s) { runCase(s, pluginPath, program, c); })
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
    for (float rate : instanceRates) {
        const std::string name = "instance/stereo/" + std::to_string(static_cast<int>(rate)) + "Hz";
        // No manual time here: runInstanceHeap sets none, so the library's own clock times the
        // opening, start and destruction of the second instance.
        benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) {
            runInstanceHeap(s, pluginPath, rate);
        })->Unit(benchmark::kMicrosecond);
    }
    return runWithSummary(argc, argv, {"ns_per_frame", "x_realtime", "heap_bytes"});
}
