// bad-input: one block whose input holds NaN or infinity must not break the reverb. From the
// second finite block on the output is finite again, and the reverb still sounds: an effect
// with the same settings that never saw the bad block is the measure.
#include "tools/validate/CheckContext.h"
#include "tools/validate/CheckFailure.h"
#include "tools/validate/CheckHelpers.h"
#include "tools/validate/EffectInstance.h"
#include "tools/validate/StereoBuffers.h"
#include "tools/validate/TestSignal.h"

#include <cstdio>
#include <limits>

namespace {

constexpr int runsFull = 24;
constexpr int runsQuick = 6;
constexpr double leadInSeconds = 0.2;
constexpr double recoverySeconds = 0.6;
// The last stretch over which both effects' sound is compared.
constexpr double judgedSeconds = 0.2;
// The recovered effect may be much quieter than one that never saw bad input (its tank
// restarted empty), but not silent: 40 dB below is the floor.
constexpr float soundFloorShare = 0.01f;

// Both this and badName must agree on the kinds, as the failure text names the value through
// badName: 0 is NaN, 1 is +inf and the rest is -inf.
float badValue(int kind) {
    switch (kind) {
    case 0: return std::numeric_limits<float>::quiet_NaN();
    case 1: return std::numeric_limits<float>::infinity();
    default: return -std::numeric_limits<float>::infinity();
    }
}

const char* badName(int kind) { return kind == 0 ? "NaN" : kind == 1 ? "+inf" : "-inf"; }

}  // namespace

// Each run drives two effects with the same settings and the same noise, differing only in one
// spoiled block given to the tested one. The output is checked for non-finite samples as it goes,
// and the peaks of the last stretch are compared at the end. The first failure throws and ends the
// whole check.
std::string runBadInputCheck(CheckContext& context) {
    const std::shared_ptr<PluginLibrary> module = openPluginLibrary(context.pluginPath);
    SeededRandom& random = context.random;
    const int runs = context.quick ? runsQuick : runsFull;
    int soundChecks = 0;
    for (int run = 0; run < runs; ++run) {
        EffectInstance tested(module);
        EffectInstance reference(module);
        const int program = tested.programCount() > 0 ? random.below(tested.programCount()) : 0;
        // Drawn once and then applied to both effects; separate draws would make their sound
        // incomparable. Without parameters the list stays empty.
        std::vector<std::pair<int, float>> settings;
        for (int n = random.below(5); n > 0 && tested.parameterCount() > 0; --n)
            settings.emplace_back(random.below(tested.parameterCount()),
                                  random.uniform(0.0f, 1.0f));
        // The program is selected first, so the single settings are laid over it and not replaced
        // by it.
        for (EffectInstance* e : {&tested, &reference}) {
            e->dispatch(opOpen);
            if (e->programCount() > 0) e->selectProgram(program);
            for (auto [index, value] : settings) e->setParameter(index, value);
        }
        const float rate = random.pick(hostSampleRates());
        const int block = random.pick(hostBlockSizes());
        const bool stereo = random.chance(0.5);
        // Adding gives the reverberated part alone, which is what the sound comparison needs.
        const bool replacing = random.chance(0.5) && tested.canReplace();
        const int kind = random.below(3);
        // A mono run always spoils channel 0, the one channel it was started with.
        const int badChannel = stereo ? random.below(2) : 0;
        const bool wholeBlock = random.chance(0.25);
        const int badFrame = random.below(block);
        tested.start(rate, block, stereo ? 2 : 1);
        reference.start(rate, block, stereo ? 2 : 1);

        char what[160];
        std::snprintf(what, sizeof what, "%s in %s of channel %d at %.0f Hz, blocks of %d, %s, %s",
                      badName(kind), wholeBlock ? "a whole block" : "one sample", badChannel,
                      static_cast<double>(rate), block, stereo ? "stereo" : "mono",
                      replacing ? "replacing" : "adding");

        StereoBuffers a(block, false);
        StereoBuffers b(block, false);
        TestSignal signal(SignalKind::noise, rate, random.bits(), 0.0);
        // Durations become whole blocks with a minimum, so large blocks at low rates still get a
        // run. At 44100 Hz with blocks of 512 this gives 17 lead-in, 51 recovery and 17 judged
        // blocks; at 8000 Hz with 8192 it gives 1, 4 and 1.
        const int leadIn = std::max(1, static_cast<int>(leadInSeconds * rate) / block);
        const int recovery = std::max(4, static_cast<int>(recoverySeconds * rate) / block);
        const int judged = std::max(1, static_cast<int>(judgedSeconds * rate) / block);
        float testedPeak = 0.0f;
        float referencePeak = 0.0f;
        for (int index = 0; index < leadIn + 1 + recovery; ++index) {
            signal.fill(a.input(0), a.input(1), block);
            // Copied before the bad value is written, so the reference keeps the finite version of
            // the same block.
            for (int c = 0; c < 2; ++c) std::copy(a.input(c), a.input(c) + block, b.input(c));
            const bool bad = index == leadIn;
            if (bad) {
                for (int f = wholeBlock ? 0 : badFrame; f < (wholeBlock ? block : badFrame + 1);
                     ++f)
                    a.input(badChannel)[f] = badValue(kind);
            }
            // Adding mode sums into the outputs, so the previous block's sound must be removed
            // first.
            a.clearOutputs(block);
            b.clearOutputs(block);
            tested.process(a.inputs(), a.outputs(), block, replacing);
            reference.process(b.inputs(), b.outputs(), block, replacing);
            const int afterBad = index - leadIn - 1;  // 0: the first finite block
            // Skips the bad block and the first finite one after it, where non-finite output is
            // tolerated. With leadIn 17, indexes 17 and 18 go unchecked and checking resumes at
            // 19, reported as 2 blocks after.
            if (afterBad >= 1 || index < leadIn) {
                std::string wrong = a.firstNonFinite(block);
                if (!wrong.empty())
                    throw CheckFailure(std::string(what) + ": " +
                                       (index < leadIn
                                            ? "before the bad block"
                                            : std::to_string(afterBad + 1) + " blocks after it") +
                                       ", output " + wrong);
            }
            // Covers the last judged blocks of the run. With 17, 51 and 17 there are 69 blocks,
            // and the peaks are taken from index 52 on. These lie past the tolerated block, so the
            // tested peak comes from finite samples.
            if (index >= leadIn + 1 + recovery - judged) {
                testedPeak = std::max(testedPeak, a.peak(block));
                referencePeak = std::max(referencePeak, b.peak(block));
            }
        }
        // If the unharmed effect is silent too, as its settings may make it, there is nothing to
        // compare and the run is not counted. Otherwise a reference peak of 0.5 demands at least
        // 0.005 from the tested effect.
        if (!replacing && referencePeak > 0.0f) {
            ++soundChecks;
            if (testedPeak < referencePeak * soundFloorShare)
                throw CheckFailure(std::string(what) +
                                   ": the reverb stayed silent after the bad "
                                   "block (peak " +
                                   std::to_string(testedPeak) + ", unharmed effect " +
                                   std::to_string(referencePeak) + ")");
        }
    }
    return std::to_string(runs) + " bad blocks, " + std::to_string(soundChecks) +
           " with the sound compared";
}
