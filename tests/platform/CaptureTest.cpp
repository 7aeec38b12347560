// Window capture: children composed into their top-level surface, clipped to their parents,
// read back as RGBA and through a PNG file.
#include <gtest/gtest.h>

#include "tests/support/PngFile.h"
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/Desktop.h"
#include "platform/Gdi.h"
#include "platform/User.h"

namespace {

// Builds a small window tree, a host with a red child and a blue grandchild, and checks the pixels
// a capture of it returns. The fixture resets the desktop around each test, creates the windows
// and pumps messages so that painting is done before the first capture. Tests fetch the bytes with
// capture and pick single pixels with pixelAt, which packs them the way these constants are
// written. A test that changes the windows has to pump again before it captures.
constexpr uint32_t white = 0xFFFFFFFF, red = 0xFF0000FF, blue = 0xFFFF0000;  // RGBA in memory order

uint32_t pixelAt(const std::vector<BYTE>& rgba, LONG width, LONG x, LONG y) {
    // Rows run from the top without padding, four bytes a pixel: in a 120x80 capture, (119, 79)
    // starts at byte (79 * 120 + 119) * 4 = 38396, the last pixel of 38400 bytes. Nothing checks
    // the range, so tests assert the size first.
    const BYTE* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
    // The alpha byte is widened to unsigned before the shift, since 255 << 24 does not fit a
    // signed 32-bit int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

bool readPng(const std::string& path, std::vector<BYTE>* rgba, LONG* width, LONG* height) {
    return readRgbaPng(path, *rgba, *width, *height);
}

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        DesktopReset();
        redBrush = CreateSolidBrush(RGB(255, 0, 0));
        blueBrush = CreateSolidBrush(RGB(0, 0, 255));
        registerClass("RedPanel", redBrush);
        registerClass("BluePanel", blueBrush);
        // host 120x80 at (300, 200); red 60x40 at (10, 10); blue 30x30 at (45, 20) in red,
        // so that it sticks out of red by 15 pixels to the right and 10 below.
        host = DesktopCreateHostWindow(300, 200, 120, 80, "host");
        panel = CreateWindowExA(0, "RedPanel", "", WS_CHILD | WS_VISIBLE, 10, 10, 60, 40, host,
                                nullptr, nullptr, nullptr);
        inset = CreateWindowExA(0, "BluePanel", "", WS_CHILD | WS_VISIBLE, 45, 20, 30, 30, panel,
                                nullptr, nullptr, nullptr);
        ASSERT_NE(inset, nullptr);
        DesktopPumpMessages();
    }
    // The order matters: windows go before their classes, as a class in use cannot be
    // unregistered, and the brushes go last because the classes refer to them.
    void TearDown() override {
        DesktopReset();
        UnregisterClassA("RedPanel", nullptr);
        UnregisterClassA("BluePanel", nullptr);
        DeleteObject(redBrush);
        DeleteObject(blueBrush);
    }
    // The default window procedure erases the background with the class brush, so each window is
    // one flat colour and a pixel tells which window it came from.
    static void registerClass(const char* name, HBRUSH brush) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hbrBackground = brush;
        wc.lpszClassName = name;
        RegisterClassA(&wc);
    }
    // Asks twice: a null buffer yields the size needed, 38400 bytes for the host, and the second
    // call must fill exactly that many.
    std::vector<BYTE> capture(HWND w, LONG* width, LONG* height) {
        const size_t bytes = DesktopCaptureWindow(w, nullptr, 0, width, height);
        std::vector<BYTE> out(bytes);
        EXPECT_EQ(DesktopCaptureWindow(w, out.data(), out.size(), width, height), bytes);
        return out;
    }
    HBRUSH redBrush = nullptr, blueBrush = nullptr;
    HWND host = nullptr, panel = nullptr, inset = nullptr;
};

TEST_F(CaptureTest, ChildrenAreComposedAndClippedToTheirParents) {
    LONG w = 0, h = 0;
    const std::vector<BYTE> rgba = capture(host, &w, &h);
    ASSERT_EQ(w, 120);
    ASSERT_EQ(h, 80);
    struct Case {
        LONG x, y;
        uint32_t expected;
    };
    // In host coordinates red covers x 10 to 69 and y 10 to 49. Blue starts at (10 + 45, 10 + 20)
    // = (55, 30) and would reach (84, 59), but is cut at red's edge.
    const Case cases[] = {
        {0, 0, white},   {9, 9, white},    {10, 10, red}, {54, 29, red},
        {55, 30, blue},  {69, 49, blue},  // the inset's last pixel inside the panel
        {70, 30, white},                  // the inset goes on but the panel ends: cut off
        {60, 50, white}, {119, 79, white},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pixelAt(rgba, w, c.x, c.y), c.expected) << c.x << "," << c.y;

    // A child captures its own rectangle, with what shows of its children.
    const std::vector<BYTE> part = capture(panel, &w, &h);
    ASSERT_EQ(w, 60);
    ASSERT_EQ(h, 40);
    EXPECT_EQ(pixelAt(part, w, 0, 0), red);
    // The panel's last pixel is (69, 49) in the host, where the inset shows.
    EXPECT_EQ(pixelAt(part, w, 59, 39), blue);
}

TEST_F(CaptureTest, HidingAChildRepaintsItsParentUnderIt) {
    ShowWindow(inset, SW_HIDE);
    DesktopPumpMessages();
    LONG w = 0, h = 0;
    const std::vector<BYTE> rgba = capture(host, &w, &h);
    // This point was inside the inset, so red here means the panel was painted again where the
    // inset had been.
    EXPECT_EQ(pixelAt(rgba, w, 60, 40), red);
    EXPECT_EQ(DesktopCaptureWindow(inset, nullptr, 0, &w, &h), 0u);  // hidden: nothing to capture
    std::vector<BYTE> small(16);
    // Sixteen bytes hold four pixels; a buffer that is too small gives 0 rather than a partial
    // count.
    EXPECT_EQ(DesktopCaptureWindow(host, small.data(), small.size(), &w, &h), 0u);
}

TEST_F(CaptureTest, ResizedHostWindowRepaintsItsWholeFamily) {
    // Moves the host to the screen's origin as well as enlarging it.
    ASSERT_TRUE(MoveWindow(host, 0, 0, 200, 100, TRUE));
    DesktopPumpMessages();
    LONG w = 0, h = 0;
    const std::vector<BYTE> rgba = capture(host, &w, &h);
    ASSERT_EQ(w, 200);
    ASSERT_EQ(h, 100);
    // This corner lies outside the old 120x80 area, so it is white only if the enlarged surface
    // was painted.
    EXPECT_EQ(pixelAt(rgba, w, 199, 99), white);
    EXPECT_EQ(pixelAt(rgba, w, 10, 10), red);
    EXPECT_EQ(pixelAt(rgba, w, 55, 30), blue);
    RECT r;
    GetWindowRect(inset, &r);
    // Window rectangles are in screen coordinates: the inset's left edge was at 355 before the
    // move and is now at 55.
    EXPECT_EQ(r.left, 0 + 10 + 45);  // children move with their parent
}

TEST_F(CaptureTest, PngFileHoldsTheSamePixels) {
    LONG w = 0, h = 0;
    const std::vector<BYTE> direct = capture(host, &w, &h);
    // The process ID keeps test programs running at the same time from sharing a file.
    const std::string path = "/tmp/lrm-capture-" + std::to_string(getpid()) + ".png";
    ASSERT_TRUE(DesktopSaveWindowPng(host, path.c_str()));
    std::vector<BYTE> fromFile;
    LONG fw = 0, fh = 0;
    ASSERT_TRUE(readPng(path, &fromFile, &fw, &fh));
    std::remove(path.c_str());
    EXPECT_EQ(fw, w);
    EXPECT_EQ(fh, h);
    EXPECT_EQ(fromFile, direct);
    EXPECT_FALSE(DesktopSaveWindowPng(host, "/no-such-directory/x.png"));
    // A handle that names no window is refused too, even with a path that can be written.
    EXPECT_FALSE(DesktopSaveWindowPng(reinterpret_cast<HWND>(0x4444), path.c_str()));
}

// The PNG bytes a caller writes itself are the file's bytes: the size first, then the bytes
// into a buffer that holds them, nothing into one too small or for a dead window.
TEST_F(CaptureTest, PngBytesAreTheFilesBytes) {
    const std::string path = "/tmp/lrm-capture-bytes-" + std::to_string(getpid()) + ".png";
    ASSERT_TRUE(DesktopSaveWindowPng(host, path.c_str()));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<BYTE> fromFile;
    for (int c; (c = std::fgetc(file)) != EOF;) fromFile.push_back(static_cast<BYTE>(c));
    std::fclose(file);
    std::remove(path.c_str());
    const size_t size = DesktopEncodeWindowPng(host, nullptr, 0);
    ASSERT_EQ(size, fromFile.size());
    std::vector<BYTE> bytes(size + 8, 0);
    EXPECT_EQ(DesktopEncodeWindowPng(host, bytes.data(), bytes.size()), size);
    bytes.resize(size);
    EXPECT_EQ(bytes, fromFile);
    std::vector<BYTE> small(size - 1);
    EXPECT_EQ(DesktopEncodeWindowPng(host, small.data(), small.size()), 0u);
    EXPECT_EQ(DesktopEncodeWindowPng(reinterpret_cast<HWND>(0x4444), nullptr, 0), 0u);
}

TEST_F(CaptureTest, SystemColourBrushesPaintAndOutliveDeletion) {
    // The frame's class brush is the button-face stock brush; deleting it must not free it.
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), face);
    DeleteObject(face);
    // The class takes the brush after its deletion, so the colour checked below shows that the
    // handle still paints.
    registerClass("FacePanel", face);
    // A class brush may also be a colour index plus one.
    registerClass("ShadowPanel",
                  reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNSHADOW + 1)));
    HWND a = CreateWindowExA(0, "FacePanel", "", WS_CHILD | WS_VISIBLE, 80, 0, 10, 10, host,
                             nullptr, nullptr, nullptr);
    HWND b = CreateWindowExA(0, "ShadowPanel", "", WS_CHILD | WS_VISIBLE, 100, 0, 10, 10, host,
                             nullptr, nullptr, nullptr);
    DesktopPumpMessages();
    LONG w = 0, h = 0;
    const std::vector<BYTE> rgba = capture(host, &w, &h);
    const COLORREF faceColour = GetSysColor(COLOR_BTNFACE),
                   shadowColour = GetSysColor(COLOR_BTNSHADOW);
    // A COLORREF keeps red in its lowest byte, as pixelAt does, so only the opaque alpha has to be
    // added.
    auto asRgba = [](COLORREF c) {
        return GetRValue(c) | (GetGValue(c) << 8) | (GetBValue(c) << 16) | 0xFF000000u;
    };
    // Both points are inside the new 10x10 windows, which end above the red panel and so are not
    // covered by it.
    EXPECT_EQ(pixelAt(rgba, w, 85, 5), asRgba(faceColour));
    EXPECT_EQ(pixelAt(rgba, w, 105, 5), asRgba(shadowColour));
    DestroyWindow(a);
    DestroyWindow(b);
    // TearDown knows only the two panel classes, so these are removed here, after their windows.
    UnregisterClassA("FacePanel", nullptr);
    UnregisterClassA("ShadowPanel", nullptr);
}

}  // namespace
