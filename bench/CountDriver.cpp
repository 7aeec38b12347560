// Runs the engine alone for instruction counting under callgrind: warms the tank up with noise,
// then processes the measured frames with collection switched on around that loop only. It
// prints the loop's CPU time per frame too, which means something only outside valgrind.
// With --silence the measured frames are silence, after a tail long enough to die out to
// exact zero; with --tail they are the tail itself: 3.5 s of silent input after 0.5 s of
// noise, the tank still ringing. Neither should cost more than noise.
// With --variant=NAME the engine runs that variant of its vector code ("avx2", "sse2",
// "portable"), with --mono one channel instead of two, with --block=N host blocks of N frames
// (default 512; the call's cost before its first frame shows at small blocks).
// Usage: lrm-count-driver [--variant=NAME] [--mono] [--silence|--tail] [--block=N]
//        plain|filters+gate [FRAMES [WARM-UP FRAMES]]
// Run it as: valgrind --tool=callgrind --collect-atstart=no lrm-count-driver plain
#include "bench/BenchProgram.h"
#include "bench/EngineSetup.h"
#include "bench/NoiseBuffer.h"

#include "engine/ReverbEngine.h"

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float sampleRate = 44100.0f;
constexpr int32_t defaultBlockFrames = 512;
constexpr int32_t largestBlockFrames = 8192;
constexpr int32_t outputCount = 2;
constexpr long defaultFrames = 88200;
constexpr long defaultWarmUpFrames = 88200;
constexpr long largestFrames = 1L << 30;
// Program 0's tail falls about 26 dB a second: after this it is exact silence.
constexpr long tailFrames = 50 * 44100;
// The ringing tail: the last noise before the input stops, and the silence counted after it.
constexpr long lastNoiseFrames = 44100 / 2;
constexpr long ringingFrames = 44100 * 7 / 2;

enum class Input { Noise, Silence, Tail };

bool parseFrames(const char* text, long& frames) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 0 || v > largestFrames) return false;
    frames = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* self = argv[0];
    const char* variant = nullptr;
    Input input = Input::Noise;
    int32_t channels = 2;
    long blockArg = defaultBlockFrames;
    bool badBlock = false;
    for (; argc >= 2 && std::strncmp(argv[1], "--", 2) == 0; --argc, ++argv) {
        if (std::strcmp(argv[1], "--silence") == 0)
            input = Input::Silence;
        else if (std::strcmp(argv[1], "--tail") == 0)
            input = Input::Tail;
        else if (std::strncmp(argv[1], "--block=", 8) == 0)
            badBlock = !parseFrames(argv[1] + 8, blockArg) || blockArg < 1 ||
                       blockArg > largestBlockFrames;
        else if (std::strcmp(argv[1], "--mono") == 0)
            channels = 1;
        else if (std::strncmp(argv[1], "--variant=", 10) == 0)
            variant = argv[1] + 10;
        else
            break;
    }
    const BenchProgram* program = nullptr;
    if (argc >= 2)
        for (const BenchProgram& p : benchsetting::programs)
            if (std::strcmp(argv[1], p.label) == 0) program = &p;
    long frames = defaultFrames;
    long warmUp = defaultWarmUpFrames;
    if (program == nullptr || badBlock || argc > 4 ||
        (argc >= 3 && !parseFrames(argv[2], frames)) ||
        (argc == 4 && !parseFrames(argv[3], warmUp))) {
        std::fprintf(stderr,
                     "usage: %s [--variant=NAME] [--mono] [--silence|--tail] [--block=N] "
                     "plain|filters+gate [FRAMES [WARM-UP FRAMES]]\n",
                     self);
        return 2;
    }

    auto engine = std::make_unique<ReverbEngine>();
    if (variant != nullptr && !engine->useKernels(variant)) {
        std::fprintf(stderr, "%s: this processor does not run the \"%s\" variant\n", self, variant);
        return 2;
    }
    startEngine(*engine, benchRecord(*program), sampleRate, channels);
    NoiseBuffer noise(outputCount, benchsetting::noiseFrames, benchsetting::noisePeak,
                      benchsetting::noiseSeed);
    const auto blockFrames = static_cast<int32_t>(blockArg);
    std::vector<float> left(blockFrames), right(blockFrames);
    float* outputs[outputCount] = {left.data(), right.data()};

    for (long done = 0; done < warmUp; done += blockFrames)
        engine->processBlock(noise.next(blockFrames), outputs, blockFrames, true, outputCount);
    const std::vector<float> zeros(blockFrames, 0.0f);
    const float* quiet[outputCount] = {zeros.data(), zeros.data()};
    if (input == Input::Silence)
        for (long done = 0; done < tailFrames; done += blockFrames)
            engine->processBlock(quiet, outputs, blockFrames, true, outputCount);
    if (input == Input::Tail) {
        for (long done = 0; done < lastNoiseFrames; done += blockFrames)
            engine->processBlock(noise.next(blockFrames), outputs, blockFrames, true, outputCount);
        frames = ringingFrames;
    }

    // Whole blocks only, so every counted frame went through the same path.
    const long blocks = (frames + blockFrames - 1) / blockFrames;
    timespec began{}, ended{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &began);
    CALLGRIND_TOGGLE_COLLECT;
    for (long b = 0; b < blocks; ++b)
        engine->processBlock(input == Input::Noise ? noise.next(blockFrames) : quiet, outputs,
                             blockFrames, true, outputCount);
    CALLGRIND_TOGGLE_COLLECT;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ended);
    const double ns = 1e9 * static_cast<double>(ended.tv_sec - began.tv_sec) +
                      static_cast<double>(ended.tv_nsec - began.tv_nsec);

    // The checksum keeps the work observable; the frame count is what the script divides by.
    double sum = 0.0;
    for (float v : left) sum += v;
    std::printf("program=%s frames=%ld checksum=%.6g variant=%s ns_per_frame=%.3f\n",
                program->label, blocks * blockFrames, sum, engine->kernelVariant(),
                ns / static_cast<double>(blocks * blockFrames));
    return 0;
}
