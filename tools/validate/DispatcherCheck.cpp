// dispatcher: every opcode from -10 to 200, with random index, value and opt and a valid
// zeroed 4 KiB buffer, answers without crashing, and the effect still works afterwards.
#include "tools/validate/CheckContext.h"
#include "tools/validate/CheckFailure.h"
#include "tools/validate/CheckHelpers.h"
#include "tools/validate/EffectInstance.h"

#include "platform/Desktop.h"

#include <cstring>
#include <vector>

namespace {

constexpr int lowestOpcode = -10;
constexpr int highestOpcode = 200;
constexpr int roundsFull = 6;
constexpr int roundsQuick = 1;
constexpr int callsPerRound = 4;
constexpr int bufferBytes = 4096;
constexpr int32_t identifyAnswer = 0x4E764566;

// Left out of the sweep: 1 destroys the effect (closing is checked on its own at the end).
bool leftOut(int op) { return op == opClose; }
// A host window of the largest editor size a host offers, handed to 14 in place of the buffer:
// the editor opens in a real parent window.
constexpr int hostWindowSide = 1024;

int32_t randomArgument(SeededRandom& random) {
    static const std::vector<int32_t> extremes = {0,   1,    -1,    2,         31,       32,
                                                  288, 9216, 65535, INT32_MAX, INT32_MIN};
    switch (random.below(3)) {
    case 0: return random.below(64) - 16;
    case 1: return random.pick(extremes);
    default: return static_cast<int32_t>(random.bits());
    }
}

}  // namespace

std::string runDispatcherCheck(CheckContext& context) {
    const std::shared_ptr<PluginLibrary> module = openPluginLibrary(context.pluginPath);
    SeededRandom& random = context.random;
    EffectInstance e(module);
    e.dispatch(opOpen);
    std::vector<int> opcodes;
    for (int op = lowestOpcode; op <= highestOpcode; ++op)
        if (!leftOut(op)) opcodes.push_back(op);
    std::vector<unsigned char> buffer(bufferBytes);
    HWND window =
        DesktopCreateHostWindow(0, 0, hostWindowSide, hostWindowSide, "validator dispatcher host");
    const int rounds = context.quick ? roundsQuick : roundsFull;
    int calls = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int repeat = 0; repeat < callsPerRound; ++repeat) {
            random.shuffle(opcodes);
            for (int op : opcodes) {
                std::memset(buffer.data(), 0, buffer.size());
                int32_t index = randomArgument(random);
                // A chunk load reads value bytes from the pointer: never more than the buffer.
                int32_t value =
                    op == opLoadChunk ? random.below(bufferBytes + 1) : randomArgument(random);
                float opt = random.chance(0.5) ? random.uniform(0.0f, 200000.0f)
                                               : wildParameterValue(random);
                void* pointer = op == opEditorOpen ? static_cast<void*>(window) : buffer.data();
                e.dispatch(op, index, value, pointer, opt);
                DesktopPumpMessages();
                ++calls;
            }
        }
        if (e.dispatch(opIdentify) != identifyAnswer)
            throw CheckFailure("after round " + std::to_string(round) +
                               " the effect no longer identifies itself");
        // Switched on at whatever rate and block size the sweep left, as a host may do...
        e.dispatch(opActivation, 0, 1);
        processNoise(e, 4096, 64, random.bits(), false,
                     "switched on after sweep round " + std::to_string(round));
        // ...and at a plain rate again.
        e.start(44100.0f, 64, 2);
        processNoise(e, 4096, 64, random.bits(), true,
                     "after sweep round " + std::to_string(round));
    }
    e.dispatch(opEditorClose);
    e.close();
    DestroyWindow(window);
    return std::to_string(calls) + " calls on opcodes " + std::to_string(lowestOpcode) + " to " +
           std::to_string(highestOpcode) + " (1 left out, 14 with a host window)";
}
