/*
 * Builds the world an editor test runs in: flat-colour bitmaps registered as resources, a host
 * callback that records requests, and a small effect and editor opened in a window of the virtual
 * desktop. The callback, the test editor and the fixture write to one event log, so a test can
 * check the order of events across them. SetUp only registers the bitmaps; a test calls start to
 * build the rest, and TearDown takes it apart. Tests that run several cases call TearDown between
 * starts, because start overwrites the effect and editor pointers without freeing anything.
 */
#include "EditorFixture.h"

#include <ostream>

#include "gui/GuiFrame.h"
#include "host/HostRequest.h"
#include "host/ModuleHandle.h"
#include "platform/Module.h"

// The int casts matter: a uint8_t sent to a stream prints as a character.
void PrintTo(const Rgb& c, std::ostream* os) {
    *os << "(" << int{c.red} << ", " << int{c.green} << ", " << int{c.blue} << ")";
}

namespace {

// Shared by the whole program, since the host callback gets no pointer to a fixture. Both start
// and TearDown replace it, so a hook must be set after start.
TestHost currentHost;

// Low byte first, as BMP fields are stored: 292 becomes 0x24, 0x01.
void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A 24-bit BMP file, rows bottom first as the format stores them.
template <typename ColourAt>
std::vector<uint8_t> bmpFile(int width, int height, ColourAt colourAt) {
    // Rows are padded to a multiple of 4 bytes: 22 pixels take 66 bytes, stored as 68.
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    std::vector<uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    // 54 is the 14-byte file header plus the 40-byte info header, so it is also the offset of the
    // pixels.
    put32(b, 54 + rowBytes * height);
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, width);
    put32(b, height);
    put16(b, 1);
    put16(b, 24);
    for (int i = 0; i < 6; ++i) put32(b, 0);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = colourAt(x, y);
            b.push_back(c.blue);
            b.push_back(c.green);
            b.push_back(c.red);
        }
        for (uint32_t pad = width * 3; pad < rowBytes; ++pad) b.push_back(0);
    }
    return b;
}

void registerBitmap(TestBitmap id, int width, int height, Rgb upper, Rgb lower) {
    // Rows count from the top here: of the toggle's 36, rows 0 to 17 get the upper colour.
    const auto bytes =
        bmpFile(width, height, [&](int, int y) { return y < height / 2 ? upper : lower; });
    PlatformRegisterBitmapResource(moduleHandle, static_cast<WORD>(id), bytes.data(), bytes.size());
}

// The test program stands in for the plug-in module: its handle names the bitmaps and the
// frame's window class.
void registerTestModule() {
    // SetUp comes here for every test, but the resources are registered once per process.
    static bool done = false;
    if (done) return;
    done = true;
    static const char anchor = 0;
    moduleHandle = PlatformModuleFromAddress(&anchor);
    registerBitmap(bitmapTrack, 36, 185, trackColor, trackColor);
    registerBitmap(bitmapHandle, 22, 30, handleColor, handleColor);
    registerBitmap(bitmapToggle, 32, 36, toggleOffColor, toggleOnColor);
    registerBitmap(bitmapPicture, 479, 292, pictureColor, pictureColor);
    registerBitmap(bitmapBackdrop, 479, 292, backdropColor, backdropColor);
}

int32_t recordingHost(PluginDescriptor*, int32_t request, int32_t index, int32_t, void*, float) {
    TestHost& host = currentHost;
    switch (request) {
    case reqIdle:
        // Recorded before the hook runs, so the hook already finds its own call in the list.
        host.idleTicks.push_back(GetTickCount());
        if (host.log != nullptr) host.log->push_back("idle@" + std::to_string(GetTickCount()));
        if (host.onIdle) host.onIdle();
        return 1;
    case reqEditStart:
        if (host.log != nullptr) host.log->push_back("start " + std::to_string(index));
        return 1;
    case reqEditEnd:
        if (host.log != nullptr) host.log->push_back("end " + std::to_string(index));
        return 1;
    default: return 0;
    }
}

}  // namespace

TestHost& testHost() { return currentHost; }

TestEffect::TestEffect(int* destroyed)
    : ExtendedEffect(recordingHost, 1, 12),
      destroyed(destroyed) {}

TestEffect::~TestEffect() {
    if (destroyed != nullptr) ++*destroyed;
}

TestEditor::TestEditor(ExtendedEffect& effect, EventLog& log) : EditorBase(effect), log(log) {
    // Order is top, left, bottom, right, unlike the GuiRect in open, which takes the width first.
    rectangle = EditorRect{0, 0, 292, 479};
}

int32_t TestEditor::open(void* parent) {
    EditorBase::open(parent);
    frame = new GuiFrame(GuiRect{0, 0, 479, 292}, static_cast<HWND>(parent), this);
    GuiBitmap* backdrop = new GuiBitmap(bitmapBackdrop);
    frame->setBackdrop(backdrop);
    backdrop->release();
    // As the panel does: the window's first paint draws everything, the idles what changed.
    frame->markNeedsPaint(false);
    return 1;
}

void TestEditor::close() {
    ++closes;
    // Clearing the pointer makes a second close harmless, though closes still counts it.
    if (frame != nullptr) frame->release();
    frame = nullptr;
}

void TestEditor::controlChanged(GuiCanvas*, GuiControl* control) {
    changedValues.push_back(control->value());
    log.push_back("changed " + std::to_string(control->tag));
}

void TestEditor::serviceIdle() {
    // Compared for equality, so the button is let go once, at step 10000.
    if (++serviceIdles == spinLimit) DesktopSetKeyState(VK_LBUTTON, FALSE);
    EditorBase::serviceIdle();
}

// ---- The fixture ---------------------------------------------------------------------------

void EditorTest::SetUp() { registerTestModule(); }

void EditorTest::start(uint32_t startTick) {
    DesktopReset();
    DesktopSetClockMode(DESKTOP_CLOCK_VIRTUAL, startTick);
    DesktopSetScreenSize(800, 600);
    // A fresh host drops the ticks and hook of an earlier case; the log itself is kept, so callers
    // clear it between cases.
    currentHost = TestHost{};
    currentHost.log = &log;
    hostWindow = DesktopCreateHostWindow(hostX, hostY, 479, 292, "Host");
    effect = new TestEffect(&effectsDestroyed);
    editor = new TestEditor(*effect, log);
    ASSERT_EQ(editor->open(hostWindow), 1);
    DesktopPumpMessages();
}

void EditorTest::TearDown() {
    // Skipped when the test has already destroyed the effect. Deleting the effect also disposes of
    // its editor, so the frame is closed first and the editor is never deleted here. The delete
    // raises effectsDestroyed, which must go back to 0 before another start, or the next effect
    // would be left alone.
    if (effectsDestroyed == 0 && effect != nullptr) {
        if (editor != nullptr && editor->openFrame() != nullptr) editor->close();
        delete effect;
    }
    effect = nullptr;
    editor = nullptr;
    currentHost = TestHost{};
    DesktopReset();
}

Rgb EditorTest::pixelAt(int x, int y) {
    HWND window = editor->openFrame()->frameWindow();
    LONG width = 0, height = 0;
    // The first call, without a buffer, only asks for the size; the second fills it.
    const size_t bytes = DesktopCaptureWindow(window, nullptr, 0, &width, &height);
    capture.assign(bytes, 0);
    DesktopCaptureWindow(window, capture.data(), capture.size(), &width, &height);
    captureWidth = width;
    // A point outside the window gives a colour none of the test bitmaps has.
    if (x < 0 || y < 0 || x >= width || y >= height) return Rgb{1, 2, 3};
    const uint8_t* p = &capture[(static_cast<size_t>(y) * width + x) * 4];
    return Rgb{p[0], p[1], p[2]};
}

std::pair<int, int> EditorTest::rowsOf(Rgb c, int x, int top, int bottom) {
    int first = -1, last = -1;
    // Called only to refresh the capture that the loop reads. The loop checks no bounds, so x, top
    // and bottom must lie inside the window.
    pixelAt(0, 0);
    for (int y = top; y < bottom; ++y) {
        const uint8_t* p = &capture[(static_cast<size_t>(y) * captureWidth + x) * 4];
        if (Rgb{p[0], p[1], p[2]} != c) continue;
        if (first < 0) first = y;
        last = y;
    }
    // Gaps are not noticed: matches at rows 50, 51 and 60 give {50, 61}.
    return first < 0 ? std::pair{-1, -1} : std::pair{first, last + 1};
}

void EditorTest::moveTo(int x, int y) { DesktopSetCursorPos(hostX + x, hostY + y); }

void EditorTest::scheduleMove(uint32_t afterMs, int x, int y) {
    DesktopScheduleCursorMove(afterMs, hostX + x, hostY + y);
}

void EditorTest::pressAndPump(uint32_t releaseAfterMs) {
    // Scheduled before the press, because a drag loop keeps the pump below from returning until
    // the button is up.
    DesktopScheduleKey(releaseAfterMs, VK_LBUTTON, FALSE);
    DesktopPressButton(VK_LBUTTON);
    DesktopPumpMessages();
    // A click that started no loop leaves the release waiting: let it happen.
    if (DesktopPendingInputCount() > 0) DesktopAdvanceClock(releaseAfterMs);
    DesktopPumpMessages();
}

void EditorTest::click(int x, int y, int button) {
    moveTo(x, y);
    // Nothing schedules a release here, so a control that loops until the button is up would run
    // on to spinLimit; use pressAndPump for those.
    DesktopPressButton(button);
    DesktopPumpMessages();
    DesktopReleaseButton(button);
    DesktopPumpMessages();
}
