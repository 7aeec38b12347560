// realtime: the processing entries never touch the heap, at any rate and block size, in
// both modes, also in the first block after switching on and right after parameter, program
// and chunk changes. Only the processing calls are watched, and only on their own thread.
#include "tools/validate/AllocationCounter.h"
#include "tools/validate/CheckContext.h"
#include "tools/validate/CheckFailure.h"
#include "tools/validate/CheckHelpers.h"
#include "tools/validate/CheckSkipped.h"
#include "tools/validate/EffectInstance.h"
#include "tools/validate/StereoBuffers.h"
#include "tools/validate/TestSignal.h"

#include <cstdio>

namespace {

// Each block size gets one effect and this many watched blocks.
constexpr int blocksPerRun = 24;

}  // namespace

std::string runRealtimeCheck(CheckContext& context) {
    // Without a working counter a difference of zero would prove nothing, so the check is skipped
    // instead of passed.
    if (!AllocationCounter::available())
        throw CheckSkipped(
            "not measured: this process cannot see its allocations (run without a heap tool)");
    const std::shared_ptr<PluginLibrary> module = openPluginLibrary(context.pluginPath);
    SeededRandom& random = context.random;
    std::vector<int> blocks = hostBlockSizes();
    random.shuffle(blocks);
    int watched = 0;
    for (int block : blocks) {
        // A new effect for each block size, so the first block after switching on is watched at
        // every size.
        EffectInstance e(module);
        e.dispatch(opOpen);
        // Saved before the loop changes anything, so case 2 goes back to the same early state each
        // time; an empty chunk turns that case into no change.
        const std::vector<uint8_t> program = e.saveChunk(true);
        const float rate = random.pick(hostSampleRates());
        const bool stereo = random.chance(0.5);
        e.start(rate, block, stereo ? 2 : 1);
        StereoBuffers buffers(block, random.chance(0.5));
        TestSignal signal(SignalKind::noise, rate, random.bits(), 0.0);
        for (int b = 0; b < blocksPerRun; ++b) {
            // Changes between blocks may allocate; the block after them must not.
            switch (random.below(6)) {
            case 0:
                if (e.parameterCount() > 0)
                    e.setParameter(random.below(e.parameterCount()), random.uniform(0.0f, 1.0f));
                break;
            case 1:
                if (e.programCount() > 0) e.selectProgram(random.below(e.programCount()));
                break;
            case 2:
                if (!program.empty()) e.loadChunk(program, true);
                break;
            // Draws 3, 4 and 5 end here, so about half the blocks follow no change at all.
            default: break;
            }
            // Filled before the watched scope opens, so the check's own work is not counted
            // against the effect.
            signal.fill(buffers.input(0), buffers.input(1), block);
            // The chance is drawn before canReplace is asked, so the random sequence does not
            // depend on the answer.
            const bool replacing = random.chance(0.5) && e.canReplace();
            int64_t events = 0;
            {
                // The scope must enclose both readings and the call. Only their difference counts,
                // so events from earlier blocks do not matter.
                WatchedScope scope;
                const int64_t before = AllocationCounter::watchedEvents();
                e.process(buffers.inputs(), buffers.outputs(), block, replacing);
                events = AllocationCounter::watchedEvents() - before;
            }
            ++watched;
            // Judged after the scope has closed, because building the message and throwing may
            // allocate.
            if (events != 0) {
                char what[160];
                std::snprintf(what, sizeof what,
                              "%lld heap allocations or frees inside %s (block %d of %d frames at "
                              "%.0f Hz, %s)",
                              static_cast<long long>(events),
                              replacing ? "processReplace" : "processAdd", b, block,
                              static_cast<double>(rate), stereo ? "stereo" : "mono");
                throw CheckFailure(what);
            }
        }
    }
    return std::to_string(watched) + " blocks watched, no heap use";
}
