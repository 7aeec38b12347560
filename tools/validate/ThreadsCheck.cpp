// threads: one thread processes while two others do what a host's user-interface and
// automation threads do: change parameters, switch programs, load and save chunks, read
// names and value texts. No crash, no deadlock, finite output.
#include "tools/validate/CheckContext.h"
#include "tools/validate/CheckFailure.h"
#include "tools/validate/CheckHelpers.h"
#include "tools/validate/EffectInstance.h"
#include "tools/validate/StereoBuffers.h"
#include "tools/validate/TestSignal.h"
#include "tools/validate/Validator.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

constexpr int blocksFull = 10000;
constexpr int blocksQuick = 2000;
constexpr int blockFrames = 32;
// The processing thread goes on past its blocks until the other two have each made this many
// calls, so that a scheduler that runs one thread at a time (valgrind) still mixes them.
constexpr int64_t leastOtherCalls = 200;
constexpr int mostExtraBlockFactor = 10;
// ...and the other two never run more than this many calls per processed block ahead, so
// that a lock which is not fair (or a tool that serialises threads) cannot starve processing.
constexpr int64_t mostCallsPerBlock = 8;
// A thread that makes no progress for this long is taken as deadlocked.
constexpr auto stallLimit = std::chrono::seconds(30);
constexpr auto pollInterval = std::chrono::milliseconds(50);

struct Shared {
    std::atomic<bool> audioDone{false};
    std::atomic<int64_t> progress[3] = {0, 0, 0};
    std::atomic<bool> finished[3] = {false, false, false};
    std::mutex failureMutex;
    std::string failure;

    // [any, not audio] Waits while thread t is too far ahead of processing.
    void keepPace(int t) {
        while (!audioDone && progress[t] > mostCallsPerBlock * (progress[0] + 1) + leastOtherCalls)
            std::this_thread::yield();
    }

    void fail(const std::string& reason) {
        std::lock_guard<std::mutex> guard(failureMutex);
        if (failure.empty()) failure = reason;
    }
};

void audioThread(EffectInstance& e, Shared& shared, int blocks, uint32_t seed) {
    StereoBuffers buffers(blockFrames, false);
    TestSignal signal(SignalKind::noise, 44100.0f, seed, 0.0);
    auto othersBehind = [&shared] {
        return shared.progress[1] < leastOtherCalls || shared.progress[2] < leastOtherCalls;
    };
    for (int b = 0; b < blocks || (othersBehind() && b < blocks * mostExtraBlockFactor); ++b) {
        signal.fill(buffers.input(0), buffers.input(1), blockFrames);
        buffers.clearOutputs(blockFrames);
        e.process(buffers.inputs(), buffers.outputs(), blockFrames, b % 2 == 0 && e.canReplace());
        std::string bad = buffers.firstNonFinite(blockFrames);
        if (!bad.empty()) {
            shared.fail("block " + std::to_string(b) + ": output " + bad);
            break;
        }
        shared.progress[0]++;
        std::this_thread::yield();
    }
    shared.audioDone = true;
    shared.finished[0] = true;
}

void interfaceThread(EffectInstance& e, Shared& shared, uint64_t seed,
                     const std::vector<uint8_t>& program, const std::vector<uint8_t>& bank) {
    SeededRandom random(seed);
    const int programs = e.programCount();
    while (!shared.audioDone) {
        shared.keepPace(1);
        switch (random.below(8)) {
        case 0:
            if (programs > 0) e.selectProgram(random.below(programs));
            break;
        case 1: e.loadChunk(program, true); break;
        case 2: e.loadChunk(bank, false); break;
        case 3: (void)e.saveChunk(random.chance(0.5)); break;
        case 4: (void)e.text(opProgramName, 0); break;
        case 5: (void)e.programNameAt(random.below(std::max(1, programs)), 0); break;
        case 6: e.renameProgram("Thread " + std::to_string(random.below(100))); break;
        default:
            for (int p = 0; p < e.parameterCount(); ++p) (void)e.text(opParameterText, p);
            break;
        }
        shared.progress[1]++;
    }
    shared.finished[1] = true;
}

void automationThread(EffectInstance& e, Shared& shared, uint64_t seed) {
    SeededRandom random(seed);
    const int count = std::max(1, e.parameterCount());
    while (!shared.audioDone) {
        shared.keepPace(2);
        int index = random.below(count);
        e.setParameter(index, random.chance(0.9) ? random.uniform(0.0f, 1.0f)
                                                 : wildParameterValue(random));
        (void)e.parameterValue(random.below(count));
        (void)e.text(opParameterText, random.below(count));
        (void)e.text(opParameterUnit, random.below(count));
        shared.progress[2]++;
    }
    shared.finished[2] = true;
}

}  // namespace

std::string runThreadsCheck(CheckContext& context) {
    const std::shared_ptr<PluginLibrary> module = openPluginLibrary(context.pluginPath);
    SeededRandom& random = context.random;
    EffectInstance e(module);
    e.dispatch(opOpen);
    const std::vector<uint8_t> program = e.saveChunk(true);
    const std::vector<uint8_t> bank = e.saveChunk(false);
    e.start(44100.0f, blockFrames, 2);

    const int blocks = context.quick ? blocksQuick : blocksFull;
    Shared shared;
    std::thread threads[] = {
        std::thread(audioThread, std::ref(e), std::ref(shared), blocks, random.bits()),
        std::thread(interfaceThread, std::ref(e), std::ref(shared), random.engine()(),
                    std::cref(program), std::cref(bank)),
        std::thread(automationThread, std::ref(e), std::ref(shared), random.engine()()),
    };
    static const char* const roles[] = {"the processing thread", "the interface thread",
                                        "the automation thread"};
    int64_t seen[3] = {-1, -1, -1};
    std::chrono::steady_clock::time_point lastMove[3];
    for (;;) {
        bool all = true;
        std::string stuck;
        const auto now = std::chrono::steady_clock::now();
        for (int t = 0; t < 3; ++t) {
            if (shared.finished[t]) continue;
            all = false;
            const int64_t count = shared.progress[t];
            if (count != seen[t]) {
                seen[t] = count;
                lastMove[t] = now;
            } else if (now - lastMove[t] > stallLimit) {
                stuck += (stuck.empty() ? "" : ", ") + std::string(roles[t]);
            }
        }
        if (all) break;
        // Threads that hang cannot be joined; the run ends here.
        if (!stuck.empty()) abandonRun("no progress for 30 s in " + stuck + " (deadlock)");
        std::this_thread::sleep_for(pollInterval);
    }
    for (std::thread& t : threads) t.join();
    if (!shared.failure.empty()) throw CheckFailure(shared.failure);
    return std::to_string(shared.progress[0]) + " blocks against " +
           std::to_string(shared.progress[1]) + " interface and " +
           std::to_string(shared.progress[2]) + " automation calls";
}
