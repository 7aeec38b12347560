// The editor's test bench: a host callback that records requests, a small effect, a test
// editor that opens a frame inside a host window of the headless desktop, bitmaps registered
// as resources of the test program, and pixel reads from window captures. The desktop runs
// the virtual clock, so every Sleep of the controls moves time exactly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/ControlObserver.h"
#include "editor/EditorBase.h"
#include "editor/GuiControl.h"
#include "gui/GuiBitmap.h"
#include "gui/GuiColor.h"
#include "gui/GuiFrame.h"
#include "host/ExtendedEffect.h"
#include "platform/Desktop.h"
#include "platform/Kernel.h"

// Bitmap resources of the test program, each in one flat colour (the toggle in two halves).
enum TestBitmap : int32_t {
    bitmapTrack = 201,     // 36 x 185
    bitmapHandle = 202,    // 22 x 30
    bitmapToggle = 203,    // 32 x 36: off above, on below
    bitmapPicture = 204,   // 479 x 292
    bitmapBackdrop = 205,  // 479 x 292
};

struct Rgb {
    uint8_t red, green, blue;
    bool operator==(const Rgb&) const = default;
};
inline constexpr Rgb trackColor{0, 0, 128};
inline constexpr Rgb handleColor{200, 40, 40};
inline constexpr Rgb toggleOffColor{0, 160, 0};
inline constexpr Rgb toggleOnColor{0, 0, 255};
inline constexpr Rgb pictureColor{255, 0, 255};
inline constexpr Rgb backdropColor{90, 90, 90};
void PrintTo(const Rgb& c, std::ostream* os);

// One line per request or notice, in the order they happened: "idle@<tick>", "start <index>",
// "end <index>", "changed <tag> <value>".
using EventLog = std::vector<std::string>;

// The host: records requests, answers 1 to the edit notices and runs a hook inside its idle.
struct TestHost {
    EventLog* log = nullptr;
    std::vector<uint32_t> idleTicks;
    std::function<void()> onIdle;
};
// The host of the test running now.
TestHost& testHost();

// The extended layer with nothing but processing; counts its destruction.
class TestEffect : public ExtendedEffect {
public:
    explicit TestEffect(int* destroyed = nullptr);
    ~TestEffect() override;
    void processAdd(float**, float**, int32_t) override {}

private:
    int* destroyed;
};

// An editor with a plain frame: open builds it on the backdrop, close destroys it; it is the
// observer of the controls the tests add.
class TestEditor : public EditorBase, public ControlObserver {
public:
    TestEditor(ExtendedEffect& effect, EventLog& log);
    int32_t open(void* parent) override;
    void close() override;
    void refresh() override { ++refreshes; }
    void controlChanged(GuiCanvas* canvas, GuiControl* control) override;
    // Counts the steps of a control's mouse loop; a loop that spins is let go after
    // spinLimit steps, so that a test sees the count instead of hanging.
    void serviceIdle() override;
    static constexpr int spinLimit = 10000;

    // Adds a control to the open frame; the frame owns it from then on.
    template <typename Control> Control* add(Control* control) {
        frame->addChild(control);
        return control;
    }

    int refreshes = 0;
    int closes = 0;
    int serviceIdles = 0;
    std::vector<float> changedValues;

private:
    EventLog& log;
};

// A fresh desktop on the virtual clock, a host window at (hostX, hostY), an effect with a test
// editor, opened and painted once.
class EditorTest : public ::testing::Test {
protected:
    static constexpr int hostX = 40;
    static constexpr int hostY = 30;

    void SetUp() override;
    void TearDown() override;
    // Builds everything, with the clock started at startTick.
    void start(uint32_t startTick);

    // Paints what needs painting, as the host's idle call does.
    void idleOnce() { editor->idle(); }
    // The colour at a point of the frame (window client coordinates), from a capture.
    Rgb pixelAt(int x, int y);
    // Rows y in [top, bottom) of column x whose colour is c, as [first, last + 1), or {-1, -1}.
    std::pair<int, int> rowsOf(Rgb c, int x, int top, int bottom);
    // The cursor at a frame point (in screen coordinates, as the desktop takes it).
    void moveTo(int x, int y);
    void scheduleMove(uint32_t afterMs, int x, int y);
    // Presses the left button at the cursor and pumps: a control's drag loop runs inside the
    // pump until a release scheduled beforehand (releaseAfterMs) ends it.
    void pressAndPump(uint32_t releaseAfterMs);
    // A click that the control handles while the button is still down, then the release.
    void click(int x, int y, int button = VK_LBUTTON);
    GuiBitmap* bitmap(TestBitmap id) { return new GuiBitmap(id); }

    EventLog log;
    HWND hostWindow = nullptr;
    TestEffect* effect = nullptr;
    TestEditor* editor = nullptr;
    int effectsDestroyed = 0;
    std::vector<uint8_t> capture;
    LONG captureWidth = 0;
};
