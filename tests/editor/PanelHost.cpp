/*
 * Runs a plug-in's editor through the host's dispatch calls and compares the captured window with
 * stored PNG pictures. SetUp loads the plug-in, asks for its editor bounds and makes a window of
 * that size, but leaves the editor closed; openEditorIn opens it and lets it paint. The helpers
 * pump messages after each step, so its effects are on screen before a test looks. matchesGolden
 * then captures the window and checks it pixel by pixel, or rewrites the stored picture when told
 * to.
 */
#include "tests/editor/PanelHost.h"

#include "tests/support/PngFile.h"
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The value boxes' face: the 8-point strike of the small bitmap font; the panel's own
// captions are in its bitmap and need no font.
const char* const panelFontFiles[] = {"/usr/share/fonts/X11/75dpi/helvR08-ISO8859-1.pcf.gz"};

bool readPng(const std::string& path, Capture& out) {
    return readRgbaPng(path, out.rgba, out.width, out.height);
}

}  // namespace

// Packs a pixel as 0xRRGGBB and leaves alpha out, so (200, 40, 40) becomes c82828. There is no
// range check: x and y must lie inside the capture.
uint32_t Capture::rgb(LONG x, LONG y) const {
    const BYTE* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

void PanelHost::SetUp() {
    DesktopReset();
    // The virtual clock starts from a fixed tick, so times do not depend on when the test runs.
    DesktopSetClockMode(DESKTOP_CLOCK_VIRTUAL, 100000);
    ASSERT_TRUE(host.loaded()) << host.loadError();
    ASSERT_NE(host.open(), nullptr);
    // The plug-in hands back a pointer to four 16-bit numbers in this order, which is why the
    // address of the pointer is passed.
    struct {
        int16_t top, left, bottom, right;
    }* bounds = nullptr;
    ASSERT_EQ(host.dispatch(opEditorBounds, 0, 0, &bounds), 1);
    ASSERT_NE(bounds, nullptr);
    window = DesktopCreateHostWindow(windowX, windowY, bounds->right - bounds->left,
                                     bounds->bottom - bounds->top, "test host");
    ASSERT_NE(window, nullptr);
}

void PanelHost::TearDown() {
    // The editor is closed while the plug-in is still open, and the desktop is reset last, after
    // both are done with its windows.
    host.dispatch(opEditorClose);
    host.close();
    DesktopReset();
}

// The parameters hide the fixture's own host and window, so a test can use these helpers on a
// second instance too. A failed ASSERT leaves only this function, not the calling test.
void PanelHost::openEditorIn(TestHost& host, HWND window) {
    ASSERT_EQ(host.dispatch(opEditorOpen, 0, 0, window), 1);
    DesktopPumpMessages();
    idleEditorOf(host);
}

void PanelHost::closeEditorOf(TestHost& host) {
    host.dispatch(opEditorClose);
    DesktopPumpMessages();
}

void PanelHost::idleEditorOf(TestHost& host) {
    host.dispatch(opEditorIdle);
    DesktopPumpMessages();
}

void PanelHost::moveTo(LONG x, LONG y) { DesktopSetCursorPos(windowX + x, windowY + y); }

void PanelHost::click(LONG x, LONG y) {
    moveTo(x, y);
    DesktopPressButton(VK_LBUTTON);
    DesktopPumpMessages();
    DesktopReleaseButton(VK_LBUTTON);
    DesktopPumpMessages();
}

Capture captureOf(HWND window) {
    Capture c;
    // The first call has no buffer and only yields the size; the second fills the pixels. A
    // failure is recorded without stopping, and the capture is still returned.
    const size_t bytes = DesktopCaptureWindow(window, nullptr, 0, &c.width, &c.height);
    c.rgba.resize(bytes);
    if (bytes == 0 ||
        DesktopCaptureWindow(window, c.rgba.data(), c.rgba.size(), &c.width, &c.height) == 0)
        ADD_FAILURE() << "the host window cannot be captured";
    return c;
}

std::vector<int32_t> PanelHost::requestCodes() const {
    std::vector<int32_t> codes;
    for (const RecordedRequest& r : host.requests()) codes.push_back(r.request);
    return codes;
}

::testing::AssertionResult matchesGolden(HWND window, const std::string& name) {
    const std::string golden = std::string(LRM_TEST_DATA) + "/" + name + ".png";
    const char* update = std::getenv("LRM_UPDATE_GOLDENS");
    // Only the exact value 1 rewrites the picture; that run compares nothing and reports success
    // once the file is written.
    if (update != nullptr && std::string(update) == "1") {
        if (!DesktopSaveWindowPng(window, golden.c_str()))
            return ::testing::AssertionFailure() << "cannot write " << golden;
        return ::testing::AssertionSuccess() << "wrote " << golden;
    }
    Capture expected;
    if (!readPng(golden, expected))
        return ::testing::AssertionFailure()
               << "no golden picture " << golden << " (LRM_UPDATE_GOLDENS=1 makes it)";
    const Capture actual = captureOf(window);
    const std::string actualPath = name + ".actual.png";
    // Sizes are compared first, since the loop below uses one pair of coordinates for both
    // pictures.
    if (actual.width != expected.width || actual.height != expected.height) {
        DesktopSaveWindowPng(window, actualPath.c_str());
        return ::testing::AssertionFailure()
               << name << ": captured " << actual.width << " x " << actual.height << ", golden "
               << expected.width << " x " << expected.height;
    }
    size_t differing = 0;
    LONG firstX = -1, firstY = -1;
    for (LONG y = 0; y < actual.height; ++y)
        for (LONG x = 0; x < actual.width; ++x)
            if (actual.rgb(x, y) != expected.rgb(x, y)) {
                // The scan goes row by row from the top, so the position kept is the leftmost
                // difference in the topmost differing row.
                if (differing++ == 0) firstX = x, firstY = y;
            }
    if (differing == 0) return ::testing::AssertionSuccess();
    // The capture is saved under a relative path, so it lands in the working directory and not
    // beside the golden picture.
    DesktopSaveWindowPng(window, actualPath.c_str());
    char first[96];
    std::snprintf(first, sizeof first, "first at (%ld, %ld): %06x, golden %06x",
                  static_cast<long>(firstX), static_cast<long>(firstY), actual.rgb(firstX, firstY),
                  expected.rgb(firstX, firstY));
    return ::testing::AssertionFailure()
           << name << ": " << differing << " pixels differ from " << golden << ", " << first
           << "; the capture is in " << actualPath
           << " (LRM_UPDATE_GOLDENS=1 after a deliberate change of the art)";
}

::testing::AssertionResult panelFontsPresent() {
    // Stops at the first file that is absent or cannot be read, and names it.
    for (const char* file : panelFontFiles)
        if (access(file, R_OK) != 0)
            return ::testing::AssertionFailure()
                   << "font file " << file
                   << " is missing: the panel's value boxes are drawn with it "
                   << "(Debian package xfonts-75dpi, listed in scripts/packages.txt)";
    return ::testing::AssertionSuccess();
}
