// The engine alone: processBlock for (a) and (b) in stereo and (b) in mono on every variant
// of the vector code this processor runs, delay memory per instance, and the cost of a
// decaying tail against that of noise. Usage: lrm-bench-engine [--markdown=FILE]
// [--variant=NAME] [benchmark options]; --variant measures that variant alone.
#include "bench/BenchProgram.h"
#include "bench/EngineSetup.h"
#include "bench/FrameMeter.h"
#include "bench/MarkdownSummary.h"
#include "bench/NoiseBuffer.h"

#include "engine/kernels/KernelTable.h"
#include "engine/ReverbEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float referenceRate = 44100.0f;
constexpr int32_t referenceBlock = 512;
constexpr int32_t stereo = 2;
constexpr int32_t outputCount = 2;

// Tail: noise, then silence long enough for a tail of program 0 (about 26 dB per second) to
// fall below the smallest normal float32 and on to exact zero. The late part is where slow
// subnormal arithmetic would show.
constexpr double tailNoiseSeconds = 5.0;
constexpr double earlyTailSeconds = 20.0;
// At 26 dB a second the late part starts near -520 dB, 20 s into the silence. The smallest normal
// float32, about -759 dB, is reached after some 29 s, so the subnormal range falls inside this
// part and not the early one.
constexpr double lateTailSeconds = 40.0;

// Memory: rates and rooms whose delay memory is reported.
constexpr float memoryRates[] = {44100.0f, 192000.0f};
constexpr float largestRoom = 3.0f;

// Channel buffers of one block.
struct Block {
    // The pointers refer to the vectors' own buffers, so data must stay declared before pointers
    // and must not be resized. A copied Block would still point into the original.
    explicit Block(int32_t frames)
        : data(stereo, std::vector<float>(static_cast<size_t>(frames))),
          pointers{data[0].data(), data[1].data()} {}
    std::vector<std::vector<float>> data;
    float* pointers[stereo];
};

// Rounds up to whole blocks, as processFrames runs nothing smaller: 2 s at 44100 Hz is 88200
// frames, or 172.3 blocks, which becomes 173 blocks and 88576 frames.
int64_t framesOf(double seconds, float rate) {
    return static_cast<int64_t>(std::ceil(seconds * rate / referenceBlock)) * referenceBlock;
}

// A null noise selects the silent input. The engine and the noise position carry over from call to
// call, while out keeps only the last block. Frames should be a multiple of referenceBlock, or
// more frames run than the caller's meter counts.
void processFrames(ReverbEngine& engine, NoiseBuffer* noise, Block& silence, Block& out,
                   int64_t frames) {
    for (int64_t done = 0; done < frames; done += referenceBlock) {
        float* const* in = noise != nullptr ? noise->next(referenceBlock) : silence.pointers;
        engine.processBlock(in, out.pointers, referenceBlock, true, outputCount);
    }
}

// Kernels are chosen before the engine starts, and the warm-up runs outside the meter, so the
// measured blocks meet a tank already filled with noise. Mono changes only the engine's channel
// count; the buffers and outputs stay at two.
void runProcessBlock(benchmark::State& state, BenchProgram program, int32_t channels,
                     const char* variant) {
    auto engine = std::make_unique<ReverbEngine>();
    engine->useKernels(variant);
    startEngine(*engine, benchRecord(program), referenceRate, channels);
    NoiseBuffer noise(stereo, benchsetting::noiseFrames, benchsetting::noisePeak,
                      benchsetting::noiseSeed);
    Block silence(referenceBlock), out(referenceBlock);
    processFrames(*engine, &noise, silence, out,
                  framesOf(benchsetting::warmUpSeconds, referenceRate));

    // With the present settings this is 16384 frames, exactly 32 blocks, so the metered count
    // equals the frames processed.
    const int64_t frames = std::max(benchsetting::framesPerIteration, referenceBlock);
    FrameMeter meter(referenceRate);
    for (auto _ : state) {
        state.SetIterationTime(
            meter.time(frames, [&] { processFrames(*engine, &noise, silence, out, frames); }));
        // Makes the output count as used, so the compiler cannot drop the processing as dead work.
        benchmark::DoNotOptimize(out.data[0].data());
        benchmark::ClobberMemory();
    }
    meter.report(state);
}

// Each iteration plays noise, early tail and late tail in that order on one engine, so every tail
// decays from the noise just before it. Three meters keep the parts apart, while the iteration
// time is their sum. The engine keeps its default kernels here.
void runTail(benchmark::State& state, BenchProgram program) {
    auto engine = std::make_unique<ReverbEngine>();
    startEngine(*engine, benchRecord(program), referenceRate, stereo);
    NoiseBuffer noise(stereo, benchsetting::noiseFrames, benchsetting::noisePeak,
                      benchsetting::noiseSeed);
    Block silence(referenceBlock), out(referenceBlock);
    const int64_t noiseFrames = framesOf(tailNoiseSeconds, referenceRate);
    const int64_t earlyFrames = framesOf(earlyTailSeconds, referenceRate);
    const int64_t lateFrames = framesOf(lateTailSeconds, referenceRate);

    FrameMeter noiseMeter(referenceRate), earlyMeter(referenceRate), lateMeter(referenceRate);
    for (auto _ : state) {
        double seconds = noiseMeter.time(
            noiseFrames, [&] { processFrames(*engine, &noise, silence, out, noiseFrames); });
        seconds += earlyMeter.time(
            earlyFrames, [&] { processFrames(*engine, nullptr, silence, out, earlyFrames); });
        seconds += lateMeter.time(
            lateFrames, [&] { processFrames(*engine, nullptr, silence, out, lateFrames); });
        state.SetIterationTime(seconds);
        benchmark::ClobberMemory();
    }
    // Looks only at the last block of the last late tail. A nonzero sample there means the decay
    // outlasted the silence, and the label says so beside the figures.
    const bool silent = std::all_of(out.data.begin(), out.data.end(), [](const auto& ch) {
        return std::all_of(ch.begin(), ch.end(), [](float v) { return v == 0.0f; });
    });
    if (!silent) state.SetLabel("tail not yet exact silence at its end");
    state.counters["noise_ns_per_frame"] = noiseMeter.nsPerFrame();
    state.counters["tail_ns_per_frame"] = earlyMeter.nsPerFrame();
    state.counters["late_tail_ns_per_frame"] = lateMeter.nsPerFrame();
    state.counters["late_tail_over_noise"] =
        noiseMeter.nsPerFrame() > 0.0 ? lateMeter.nsPerFrame() / noiseMeter.nsPerFrame() : 0.0;
}

// The iteration time covers building, starting and destroying an engine, as no manual time is set.
// The byte count is read while the engine is still alive; object_bytes is the size of the object
// itself, without what it allocates.
void runMemory(benchmark::State& state, ProgramRecord record, float rate) {
    int64_t bytes = 0;
    for (auto _ : state) {
        auto engine = std::make_unique<ReverbEngine>();
        startEngine(*engine, record, rate, stereo);
        bytes = delayMemoryBytes(*engine);
        benchmark::DoNotOptimize(engine.get());
    }
    state.counters["delay_bytes"] = static_cast<double>(bytes);
    state.counters["object_bytes"] = static_cast<double>(sizeof(ReverbEngine));
}

// The cast to int drops the decimals that to_string would print for a float, giving "44100Hz".
std::string rateName(float rate) { return std::to_string(static_cast<int>(rate)) + "Hz"; }

}  // namespace

int main(int argc, char** argv) {
    const std::string only = takeOption(argc, argv, "variant", "");
    // Refused up front, since an unknown name would match no table below and leave the engine
    // cases out without a word.
    if (!only.empty() && KernelTable::named(only.c_str()) == nullptr) {
        std::fprintf(stderr, "this processor does not run the \"%s\" variant\n", only.c_str());
        return 2;
    }
    benchmark::AddCustomContext("engine_variant", ReverbEngine::simdVariant());
    struct Case {
        const BenchProgram& program;
        int32_t channels;
    };
    const Case cases[] = {{benchsetting::plain, stereo},
                          {benchsetting::filtered, stereo},
                          {benchsetting::filtered, 1}};
    for (const KernelTable* table : KernelTable::available()) {
        if (!only.empty() && only != table->name) continue;
        for (const Case& c : cases) {
            // Gives names such as "engine/filters+gate/mono/44100Hz/512/avx2", so each mix of
            // program, channels and variant stays distinct.
            const std::string name = std::string("engine/") + c.program.label +
                                     (c.channels == 1 ? "/mono/" : "/stereo/") +
                                     rateName(referenceRate) + "/" +
                                     std::to_string(referenceBlock) + "/" + table->name;
            // The closure runs after this loop has ended, so it captures copies. The variant is
            // copied only as a pointer, and the table's name must outlive the run.
            const BenchProgram program = c.program;
            const int32_t channels = c.channels;
            const char* variant = table->name;
            benchmark::RegisterBenchmark(
                name.c_str(),
                [=](benchmark::State& s) { runProcessBlock(s, program, channels, variant); })
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
    for (const BenchProgram& program : benchsetting::programs) {
        const std::string name =
            std::string("tail/") + program.label + "/stereo/" + rateName(referenceRate);
        benchmark::RegisterBenchmark(name.c_str(),
                                     [=](benchmark::State& s) { runTail(s, program); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    // Differs from the standard record in room size alone, so the gap between the two memory cases
    // at one rate comes from the room.
    ProgramRecord largest = benchRecord(benchsetting::plain);
    largest.roomSize = largestRoom;
    for (float rate : memoryRates) {
        const ProgramRecord standard = benchRecord(benchsetting::plain);
        benchmark::RegisterBenchmark(("memory/standard/stereo/" + rateName(rate)).c_str(),
                                     [=](benchmark::State& s) { runMemory(s, standard, rate); })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("memory/largest-room/stereo/" + rateName(rate)).c_str(),
                                     [=](benchmark::State& s) { runMemory(s, largest, rate); })
            ->Unit(benchmark::kMicrosecond);
    }
    // These are the counter keys set above, and each kind of case fills only its own: two for the
    // engine, four for the tail, two for memory. A renamed counter must be renamed here too.
    return runWithSummary(argc, argv,
                          {"ns_per_frame", "x_realtime", "noise_ns_per_frame", "tail_ns_per_frame",
                           "late_tail_ns_per_frame", "late_tail_over_noise", "delay_bytes",
                           "object_bytes"});
}
