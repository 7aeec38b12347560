// processing: every sample rate, every block size and every input, each combined by the seed
// with mono or stereo, in place or not, adding or replacing. Output stays finite and bounded,
// and after a loud burst with a short decay it falls to exact silence.
#include "tools/validate/CheckContext.h"
#include "tools/validate/CheckFailure.h"
#include "tools/validate/CheckHelpers.h"
#include "tools/validate/EffectInstance.h"
#include "tools/validate/StereoBuffers.h"
#include "tools/validate/TestSignal.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int roundsFull = 4;
constexpr int roundsQuick = 1;
constexpr double secondsFull = 1.0;
constexpr double secondsQuick = 0.1;
constexpr double burstSecondsFull = 0.5;
constexpr double burstSecondsQuick = 0.1;
constexpr double silenceSecondsFull = 30.0;
constexpr double silenceSecondsQuick = 4.0;
// With the shortest decay the tail must be exactly zero this long after the input stops.
constexpr double exactSilenceSeconds = 3.0;
// A stable reverb of a full-scale input stays far below this.
constexpr float blowUpLevel = 1000.0f;

struct Run {
    float rate;
    int block;
    SignalKind kind;
    bool stereo;
    bool inPlace;
    bool replacing;
    int program;
};

std::string describe(const Run& r) {
    char text[160];
    std::snprintf(text, sizeof text, "%s at %.0f Hz, blocks of %d, %s, %s, %s, program %d",
                  TestSignal::name(r.kind).c_str(), static_cast<double>(r.rate), r.block,
                  r.stereo ? "stereo" : "mono", r.inPlace ? "in place" : "separate buffers",
                  r.replacing ? "replacing" : "adding", r.program);
    return text;
}

// "Name text unit = value, ..." of every parameter, with the value sent (else the value read),
// exact enough to replay a failure by hand.
std::string settingsText(EffectInstance& e, const std::vector<float>& sent) {
    std::string all;
    for (int p = 0; p < e.parameterCount(); ++p) {
        std::string unit = e.text(opParameterUnit, p);
        all += (all.empty() ? "" : ", ") + e.text(opParameterName, p) + " " +
               e.text(opParameterText, p) + (unit.empty() ? "" : " " + unit) + " = " +
               ::describe(static_cast<size_t>(p) < sent.size() ? sent[p] : e.parameterValue(p));
    }
    return all;
}

// Seconds from the end of the burst to the last non-zero output sample, or -1 without a
// Decay to shorten.
double runOne(const std::shared_ptr<PluginLibrary>& module, const Run& run, SeededRandom& random,
              bool quick) {
    EffectInstance e(module);
    e.dispatch(opOpen);
    if (e.programCount() > 0) e.selectProgram(run.program);
    const bool tail = run.kind == SignalKind::burstThenSilence;
    int decay = findParameter(e, "Decay");
    std::vector<float> sent;
    if (tail) {
        // Any settings, but the shortest decay, so the tail must end within seconds.
        for (int p = 0; p < e.parameterCount(); ++p) {
            sent.push_back(p == decay ? 0.0f : random.uniform(0.0f, 1.0f));
            e.setParameter(p, sent.back());
        }
    } else {
        for (int n = random.below(4); n > 0 && e.parameterCount() > 0; --n)
            e.setParameter(random.below(e.parameterCount()), random.uniform(0.0f, 1.0f));
    }
    e.start(run.rate, run.block, run.stereo ? 2 : 1);

    const double burst = quick ? burstSecondsQuick : burstSecondsFull;
    const double seconds = tail ? burst + (quick ? silenceSecondsQuick : silenceSecondsFull)
                                : (quick ? secondsQuick : secondsFull);
    const int64_t total =
        std::max<int64_t>(static_cast<int64_t>(seconds * run.rate), 2 * run.block);
    StereoBuffers buffers(run.block, run.inPlace);
    TestSignal signal(run.kind, run.rate, random.bits(), burst);
    const bool replacing = run.replacing && e.canReplace();
    int64_t lastSound = -1;
    for (int64_t done = 0; done < total; done += run.block) {
        const int n = static_cast<int>(std::min<int64_t>(run.block, total - done));
        signal.fill(buffers.input(0), buffers.input(1), n);
        if (!run.inPlace) buffers.clearOutputs(n);
        e.process(buffers.inputs(), buffers.outputs(), n, replacing);
        std::string bad = buffers.firstNonFinite(n);
        if (!bad.empty())
            throw CheckFailure(describe(run) + ": after " + std::to_string(done) +
                               " frames, output " + bad);
        float peak = buffers.peak(n);
        if (peak > blowUpLevel)
            throw CheckFailure(describe(run) + ": output reached " + std::to_string(peak) +
                               " after " + std::to_string(done) + " frames (unstable)");
        if (tail && peak != 0.0f) lastSound = done + n;
    }
    if (!tail || decay < 0) return -1.0;
    double after = static_cast<double>(lastSound - signal.burstFrames()) / run.rate;
    if (after > exactSilenceSeconds)
        throw CheckFailure(describe(run) +
                           ": with the shortest decay the output was still not "
                           "exactly zero " +
                           std::to_string(after) + " s after the input stopped (" +
                           settingsText(e, sent) + ")");
    return std::max(after, 0.0);
}

}  // namespace

std::string runProcessingCheck(CheckContext& context) {
    const std::shared_ptr<PluginLibrary> module = openPluginLibrary(context.pluginPath);
    int programs = 0;
    {
        EffectInstance probe(module);
        programs = probe.programCount();
    }
    SeededRandom& random = context.random;
    std::vector<float> rates = hostSampleRates();
    std::vector<int> blocks = hostBlockSizes();
    std::vector<SignalKind> kinds = TestSignal::allKinds();
    random.shuffle(kinds);
    const int rounds = context.quick ? roundsQuick : roundsFull;
    int runs = 0;
    double longestTail = 0.0;
    // Each round pairs every rate with one block size and an input, in a new order; over the
    // rounds every rate, block size and input comes up, the combinations drawn by the seed.
    for (int round = 0; round < rounds; ++round) {
        random.shuffle(rates);
        random.shuffle(blocks);
        for (size_t i = 0; i < rates.size(); ++i) {
            Run run{rates[i],
                    blocks[i],
                    kinds[static_cast<size_t>(runs) % kinds.size()],
                    random.chance(0.5),
                    random.chance(0.5),
                    random.chance(0.5),
                    programs > 0 ? random.below(programs) : 0};
            longestTail = std::max(longestTail, runOne(module, run, random, context.quick));
            ++runs;
        }
    }
    char details[96];
    std::snprintf(details, sizeof details, "%d runs, longest tail to exact silence %.2f s", runs,
                  longestTail);
    return details;
}
