// automation: a parameter write every 32 samples while processing, with values a careless
// host or a corrupt automation lane can send (far outside 0..1, huge, NaN, infinite).
// Finite input must keep giving finite output, texts must stay short, and the heap must stay
// within sane bounds.
#include "tools/validate/AllocationCounter.h"
#include "tools/validate/CheckContext.h"
#include "tools/validate/CheckFailure.h"
#include "tools/validate/CheckHelpers.h"
#include "tools/validate/EffectInstance.h"
#include "tools/validate/StereoBuffers.h"
#include "tools/validate/TestSignal.h"

#include <cstdio>

namespace {

constexpr int automationFrames = 32;
constexpr double secondsFull = 4.0;
constexpr double secondsQuick = 0.25;
constexpr int runsPerCheck = 3;
// More heap than any sane reverb state at any rate: a limit, not an estimate.
constexpr int64_t heapGrowthLimit = int64_t{256} << 20;

}  // namespace

std::string runAutomationCheck(CheckContext& context) {
    const std::shared_ptr<PluginLibrary> module = openPluginLibrary(context.pluginPath);
    SeededRandom& random = context.random;
    int writes = 0;
    int64_t worstGrowth = 0;
    for (int run = 0; run < runsPerCheck; ++run) {
        EffectInstance e(module);
        e.dispatch(opOpen);
        const float rate = random.pick(hostSampleRates());
        const bool stereo = random.chance(0.5);
        const bool replacing = random.chance(0.5) && e.canReplace();
        e.start(rate, automationFrames, stereo ? 2 : 1);
        const int64_t before = AllocationCounter::liveBytes();
        AllocationCounter::resetPeak();

        StereoBuffers buffers(automationFrames, random.chance(0.5));
        TestSignal signal(SignalKind::noise, rate, random.bits(), 0.0);
        const int64_t total =
            static_cast<int64_t>((context.quick ? secondsQuick : secondsFull) * rate);
        std::string history;
        for (int64_t done = 0; done < total; done += automationFrames) {
            // Now and then an index outside the parameter list, which must change nothing.
            int index = random.chance(0.05) ? random.below(40) - 20
                                            : random.below(std::max(1, e.parameterCount()));
            float value = wildParameterValue(random);
            e.setParameter(index, value);
            ++writes;
            history = "parameter " + std::to_string(index) + " set to " + describe(value);
            (void)e.parameterValue(index);
            std::string text = e.text(opParameterText, index);
            if (text.size() > longestParameterText)
                throw CheckFailure(history + ": value text of " + std::to_string(text.size()) +
                                   " characters");
            if (e.text(opParameterUnit, index).size() > longestParameterText)
                throw CheckFailure(history + ": unit text too long");

            signal.fill(buffers.input(0), buffers.input(1), automationFrames);
            if (!buffers.inPlace()) buffers.clearOutputs(automationFrames);
            e.process(buffers.inputs(), buffers.outputs(), automationFrames, replacing);
            std::string bad = buffers.firstNonFinite(automationFrames);
            if (!bad.empty())
                throw CheckFailure("at " + std::to_string(static_cast<double>(rate)) + " Hz, " +
                                   history + ": output " + bad);
        }
        const int64_t growth = AllocationCounter::peakBytes() - before;
        worstGrowth = std::max(worstGrowth, growth);
        if (growth > heapGrowthLimit)
            throw CheckFailure("the heap grew by " + std::to_string(growth >> 20) +
                               " MiB during automation at " +
                               std::to_string(static_cast<double>(rate)) + " Hz");
    }
    char details[96];
    if (AllocationCounter::available())
        std::snprintf(details, sizeof details, "%d writes, heap growth at most %lld KiB", writes,
                      static_cast<long long>(worstGrowth >> 10));
    else
        std::snprintf(details, sizeof details, "%d writes, heap not measured here", writes);
    return details;
}
