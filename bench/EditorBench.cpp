// What the editor costs on the user-interface thread, with the plug-in loaded as a host loads
// it and its panel open in a host window on the headless desktop (virtual clock): a full
// repaint (the window exposed), one fader moved by the host and repainted at the next idle,
// an idle call with nothing changed, and a two-second drag of a fader. Besides the CPU time
// per call, each case counts the block transfers through the platform layer and the window
// pixels they wrote, and names the window area they covered.
// Usage: lrm-bench-editor [--plugin=PATH] [--markdown=FILE] [benchmark options].
//        lrm-bench-editor [--plugin=PATH] --count=CASE:CALLS  runs one case CALLS times after a
//        warm-up call with callgrind's collection switched on around them only (for
//        bench/editor-instructions.sh; needs a build with valgrind's header).
#include "bench/MarkdownSummary.h"
#include "hostkit/HostedEffect.h"
#include "hostkit/PluginLibrary.h"
#include "platform/Desktop.h"
#include "platform/Kernel.h"

#include <benchmark/benchmark.h>

#ifdef LRM_HAVE_CALLGRIND_H
#include <valgrind/callgrind.h>
#endif

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The Decay fader: its left edge in the panel and the rows its handle travels.
constexpr LONG decayX = 180;
constexpr int32_t decayParameter = 4;
constexpr LONG handleTopAtOne = 24, travelRows = 147;
// Where the host window's client area stands on the screen.
constexpr LONG windowX = 50, windowY = 30;
// The drag: two seconds, a cursor move every 10 ms, down the whole travel and back up.
constexpr DWORD dragMs = 2000, dragStepMs = 10;

// [bench] lirandomere.so beside the running executable.
std::string defaultPluginPath() { return PluginLibrary::executableFolder() + "/lirandomere.so"; }

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// One effect with its editor open in a fresh host window; closed and gone with the object.
class OpenPanel {
public:
    explicit OpenPanel(const std::string& pluginPath) {
        DesktopReset();
        DesktopSetClockMode(DESKTOP_CLOCK_VIRTUAL, 100000);
        std::string why;
        std::shared_ptr<PluginLibrary> library = PluginLibrary::open(pluginPath, why);
        if (library == nullptr) {
            error = "cannot load " + pluginPath + ": " + why;
            return;
        }
        effect = std::make_unique<HostedEffect>(library);
        struct {
            int16_t top, left, bottom, right;
        }* bounds = nullptr;
        if (effect->descriptor() == nullptr ||
            effect->dispatch(opEditorBounds, 0, 0, &bounds) != 1 || bounds == nullptr) {
            error = "the plug-in has no editor";
            return;
        }
        window = DesktopCreateHostWindow(windowX, windowY, bounds->right - bounds->left,
                                         bounds->bottom - bounds->top, "bench host");
        if (effect->dispatch(opEditorOpen, 0, 0, window) != 1 ||
            GetWindow(window, GW_CHILD) == nullptr) {
            error = "the editor did not open";
            return;
        }
        panel = GetWindow(window, GW_CHILD);
        effect->setParameter(decayParameter, 1.0f);
        DesktopPumpMessages();
        idle();
    }
    ~OpenPanel() {
        if (effect != nullptr && window != nullptr) effect->dispatch(opEditorClose);
        effect.reset();
        DesktopReset();
    }

    void idle() {
        effect->dispatch(opEditorIdle);
        DesktopPumpMessages();
    }

    std::unique_ptr<HostedEffect> effect;
    HWND window = nullptr;
    HWND panel = nullptr;
    std::string error;
};

// The CPU time of the measured calls and what they drew, per call, as counters of the case.
class TransferMeter {
public:
    // [bench] Runs work and adds its time and transfers; answers its seconds.
    template <class Work> double measure(Work&& work) {
        DesktopResetBlockTransferStats();
        const double start = threadSeconds();
        work();
        const double elapsed = threadSeconds() - start;
        DesktopBlockTransferStats s{};
        DesktopGetBlockTransferStats(&s);
        seconds += elapsed;
        ++calls;
        transfers += s.transfers;
        pixels += s.windowPixels;
        if (s.windowTransfers > 0) {
            const RECT& r = s.windowArea;
            area = drewOnWindow
                       ? RECT{std::min(area.left, r.left), std::min(area.top, r.top),
                              std::max(area.right, r.right), std::max(area.bottom, r.bottom)}
                       : r;
            drewOnWindow = true;
        }
        return elapsed;
    }

    void report(benchmark::State& state) const {
        const double n = calls > 0 ? double(calls) : 1.0;
        state.counters["us_per_call"] = seconds * 1e6 / n;
        state.counters["transfers"] = double(transfers) / n;
        state.counters["window_pixels"] = double(pixels) / n;
        char text[96];
        if (!drewOnWindow)
            std::snprintf(text, sizeof text, "drew nothing on the window");
        else
            std::snprintf(text, sizeof text, "window area (%ld, %ld)-(%ld, %ld)", long(area.left),
                          long(area.top), long(area.right), long(area.bottom));
        state.SetLabel(text);
    }

private:
    double seconds = 0.0;
    long calls = 0;
    long long transfers = 0;
    long long pixels = 0;
    bool drewOnWindow = false;
    RECT area{0, 0, 0, 0};
};

// Runs body(panel, meter) once per iteration on a panel opened for the case; the body
// answers the seconds of its measured part, for manual timing.
template <class Body>
void runOnPanel(benchmark::State& state, const std::string& pluginPath, Body body) {
    OpenPanel panel(pluginPath);
    if (!panel.error.empty()) {
        state.SkipWithError(panel.error.c_str());
        return;
    }
    TransferMeter meter;
    for (auto _ : state) state.SetIterationTime(body(panel, meter));
    meter.report(state);
}

// The host exposes the whole panel: the window's paint message paints everything.
double fullRepaint(OpenPanel& p, TransferMeter& meter) {
    InvalidateRect(p.panel, nullptr, FALSE);
    return meter.measure([] { DesktopPumpMessages(); });
}

// The host moves one parameter; the next idle repaints its fader and value box.
double oneFader(OpenPanel& p, TransferMeter& meter) {
    static bool high = false;
    high = !high;
    p.effect->setParameter(decayParameter, high ? 0.75f : 0.25f);
    return meter.measure([&] { p.idle(); });
}

// The host's periodic idle call with nothing changed since the last.
double idleUnchanged(OpenPanel& p, TransferMeter& meter) {
    return meter.measure([&] { p.effect->dispatch(opEditorIdle); });
}

// A user drags the Decay handle down its whole travel and back up over two seconds of virtual
// time; the drag loop runs inside the pump until the scheduled release.
double drag(OpenPanel& p, TransferMeter& meter) {
    const LONG grabX = windowX + decayX + 12, grabY = windowY + handleTopAtOne + 6;
    p.effect->setParameter(decayParameter, 1.0f);
    p.idle();
    DesktopSetCursorPos(grabX, grabY);
    const DWORD steps = dragMs / dragStepMs;
    for (DWORD i = 1; i <= steps; ++i) {
        const DWORD half = steps / 2;
        const LONG down =
            static_cast<LONG>(i <= half ? i : steps - i) * travelRows / static_cast<LONG>(half);
        DesktopScheduleCursorMove(i * dragStepMs, grabX, grabY + down);
    }
    DesktopScheduleKey(dragMs, VK_LBUTTON, FALSE);
    return meter.measure([] {
        DesktopPressButton(VK_LBUTTON);
        DesktopPumpMessages();
        DesktopReleaseButton(VK_LBUTTON);
        DesktopPumpMessages();
    });
}

using CaseBody = double (*)(OpenPanel&, TransferMeter&);
struct EditorCase {
    const char* name;
    CaseBody body;
};
constexpr EditorCase cases[] = {
    {"editor/full-repaint", fullRepaint},
    {"editor/one-fader", oneFader},
    {"editor/idle-unchanged", idleUnchanged},
    {"editor/drag-2s", drag},
};

// [bench] The --count mode: "CASE:CALLS", CASE without its "editor/" prefix.
int countInstructions(const std::string& pluginPath, const std::string& request) {
    const auto colon = request.find(':');
    const std::string name = "editor/" + request.substr(0, colon);
    const long calls =
        colon == std::string::npos ? 0 : std::strtol(request.c_str() + colon + 1, nullptr, 10);
    const EditorCase* found = nullptr;
    for (const EditorCase& c : cases)
        if (name == c.name) found = &c;
    if (found == nullptr || calls <= 0) {
        std::fprintf(stderr, "--count takes CASE:CALLS with CASE one of full-repaint, one-fader, "
                             "idle-unchanged, drag-2s\n");
        return 2;
    }
    OpenPanel panel(pluginPath);
    if (!panel.error.empty()) {
        std::fprintf(stderr, "%s\n", panel.error.c_str());
        return 1;
    }
    TransferMeter meter;
    found->body(panel, meter);
#ifdef LRM_HAVE_CALLGRIND_H
    CALLGRIND_TOGGLE_COLLECT;
#endif
    for (long i = 0; i < calls; ++i) found->body(panel, meter);
#ifdef LRM_HAVE_CALLGRIND_H
    CALLGRIND_TOGGLE_COLLECT;
#endif
    std::printf("case=%s calls=%ld\n", found->name, calls);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string pluginPath = takeOption(argc, argv, "plugin", defaultPluginPath());
    const std::string count = takeOption(argc, argv, "count", "");
    if (!count.empty()) return countInstructions(pluginPath, count);
    for (const auto& c : cases) {
        auto body = c.body;
        benchmark::RegisterBenchmark(c.name,
                                     [=](benchmark::State& s) { runOnPanel(s, pluginPath, body); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    return runWithSummary(argc, argv, {"us_per_call", "transfers", "window_pixels"});
}
