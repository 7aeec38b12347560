// editor: a plug-in that reports an editor opens it in a host window, idles it and closes it
// many times while another thread processes and automates: its rectangle is sane, it puts
// exactly one child window into the host's window while open and none after closing, and the
// thread's OLE initialisations are back where they were after every close.
#include "tools/validate/CheckContext.h"
#include "tools/validate/CheckFailure.h"
#include "tools/validate/CheckHelpers.h"
#include "tools/validate/EffectInstance.h"
#include "tools/validate/StereoBuffers.h"
#include "tools/validate/TestSignal.h"

#include "platform/Desktop.h"

#include <atomic>
#include <thread>

namespace {

constexpr int cyclesFull = 300;
constexpr int cyclesQuick = 40;
constexpr int idlesPerCycle = 3;
constexpr int blockFrames = 64;
// No screen is larger; an editor asking for more is reporting garbage.
constexpr int largestEditorSide = 8192;

struct EditorBounds {
    int16_t top, left, bottom, right;
};

int childWindows(HWND parent) {
    int n = 0;
    for (HWND w = GetWindow(parent, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) ++n;
    return n;
}

// Processes noise and moves every parameter until told to stop; the first non-finite output
// is kept as the failure.
void processAndAutomate(EffectInstance& e, std::atomic<bool>& stop, std::string& failure,
                        uint32_t seed) {
    StereoBuffers buffers(blockFrames, false);
    TestSignal signal(SignalKind::noise, 44100.0f, seed, 0.0);
    SeededRandom random(seed);
    const int parameters = std::max(1, e.parameterCount());
    for (int b = 0; !stop; ++b) {
        signal.fill(buffers.input(0), buffers.input(1), blockFrames);
        buffers.clearOutputs(blockFrames);
        e.process(buffers.inputs(), buffers.outputs(), blockFrames, e.canReplace());
        const std::string bad = buffers.firstNonFinite(blockFrames);
        if (!bad.empty()) {
            failure = "block " + std::to_string(b) + ": output " + bad;
            return;
        }
        e.setParameter(random.below(parameters), random.uniform(0.0f, 1.0f));
        std::this_thread::yield();
    }
}

}  // namespace

std::string runEditorCheck(CheckContext& context) {
    const std::shared_ptr<PluginLibrary> module = openPluginLibrary(context.pluginPath);
    EffectInstance e(module);
    e.dispatch(opOpen);
    if ((e.descriptor()->propertyFlags & flagEditor) == 0)
        return "no editor reported; nothing to check";

    EditorBounds* bounds = nullptr;
    if (e.dispatch(opEditorBounds, 0, 0, &bounds) == 0 || bounds == nullptr)
        throw CheckFailure("the editor flag is set but opcode 13 gives no rectangle");
    const int width = bounds->right - bounds->left, height = bounds->bottom - bounds->top;
    if (width <= 0 || height <= 0 || width > largestEditorSide || height > largestEditorSide)
        throw CheckFailure("the editor's rectangle is " + std::to_string(width) + " x " +
                           std::to_string(height));
    HWND window = DesktopCreateHostWindow(0, 0, width, height, "validator editor host");
    if (window == nullptr) throw CheckFailure("cannot create a host window of the editor's size");

    const LONG oleBefore = DesktopOleInitializeCount();
    e.start(44100.0f, blockFrames, 2);
    std::atomic<bool> stop{false};
    std::string workerFailure;
    std::thread worker(processAndAutomate, std::ref(e), std::ref(stop), std::ref(workerFailure),
                       context.random.bits());
    std::string failure;
    const int cycles = context.quick ? cyclesQuick : cyclesFull;
    int cycle = 0;
    for (; cycle < cycles && failure.empty() && workerFailure.empty(); ++cycle) {
        const std::string when = "cycle " + std::to_string(cycle) + ": ";
        if (e.dispatch(opEditorOpen, 0, 0, window) == 0)
            failure = when + "opcode 14 answered 0";
        else if (childWindows(window) != 1)
            failure = when + "the open editor put " + std::to_string(childWindows(window)) +
                      " windows into the host's window";
        for (int i = 0; i < idlesPerCycle && failure.empty(); ++i) {
            e.dispatch(opEditorIdle);
            DesktopPumpMessages();
        }
        e.dispatch(opEditorClose);
        DesktopPumpMessages();
        if (!failure.empty()) break;
        if (childWindows(window) != 0)
            failure = when + "a window is left in the host's window after closing";
        else if (DesktopOleInitializeCount() != oleBefore)
            failure = when + "OLE is initialised " + std::to_string(DesktopOleInitializeCount()) +
                      " times after closing, " + std::to_string(oleBefore) + " before opening";
    }
    // A close without an open, and a second close, must change nothing either.
    if (failure.empty()) {
        e.dispatch(opEditorClose);
        e.dispatch(opEditorClose);
        if (DesktopOleInitializeCount() != oleBefore)
            failure = "a close without an open changed OLE's count";
    }
    stop = true;
    worker.join();
    DestroyWindow(window);
    e.stop();
    if (!workerFailure.empty()) throw CheckFailure(workerFailure);
    if (!failure.empty()) throw CheckFailure(failure);
    return std::to_string(cycle) + " open, idle and close cycles of a " + std::to_string(width) +
           " x " + std::to_string(height) + " editor beside processing and automation";
}
