// Device contexts of windows: drawing lands in the top-level window's surface at the
// window's offset, cut to the window and its ancestors, and for painting to the update area.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Desktop.h"
#include "platform/Gdi.h"
#include "platform/User.h"

namespace {

constexpr COLORREF red = RGB(255, 0, 0);
constexpr COLORREF white = RGB(255, 255, 255);

// The rectangle reaches far beyond the windows used here in every direction, so what turns blue is
// decided by the clipping of the context from BeginPaint and not by the fill.
LRESULT CALLBACK paintBlueProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(hwnd, &ps);
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        RECT everything{-1000, -1000, 1000, 1000};
        FillRect(dc, &everything, blue);
        DeleteObject(blue);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wp, lp);
}

// Tests draw into children of a 60 by 40 host and then read the host's pixels back. Children paint
// themselves blue when messages are pumped, so tests pump first and then draw in other colours,
// which a later paint would cover.
class WindowDC : public testing::Test {
protected:
    void SetUp() override {
        DesktopReset();
        host = DesktopCreateHostWindow(100, 50, 60, 40, "host");
        ASSERT_NE(host, nullptr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = paintBlueProc;
        wc.lpszClassName = "WindowDCTestChild";
        RegisterClassA(&wc);
        DesktopPumpMessages();
    }
    void TearDown() override {
        // The reset comes before the class is unregistered, because a class that still has windows
        // cannot be removed.
        DesktopReset();
        // The null module matches the hInstance left at zero when the class was registered.
        UnregisterClassA("WindowDCTestChild", nullptr);
    }
    HWND child(HWND parent, int x, int y, int w, int h) {
        return CreateWindowExA(0, "WindowDCTestChild", "", WS_CHILD | WS_VISIBLE, x, y, w, h,
                               parent, nullptr, nullptr, nullptr);
    }
    // The host's client area as COLORREFs, row-major.
    std::vector<COLORREF> capture() {
        LONG w = 0, h = 0;
        // The first call passes no buffer and only learns the byte count and the size; the second
        // fills a buffer of that length. Each pixel takes four bytes, of which the fourth is
        // dropped below.
        const size_t n = DesktopCaptureWindow(host, nullptr, 0, &w, &h);
        std::vector<BYTE> rgba(n);
        DesktopCaptureWindow(host, rgba.data(), rgba.size(), &w, &h);
        std::vector<COLORREF> out(static_cast<size_t>(w) * h);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = RGB(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]);
        return out;
    }
    // Counts host pixels of the colour, and checks they all lie in the rectangle.
    int countInside(const std::vector<COLORREF>& px, COLORREF c, RECT r) {
        // The loops and the index repeat the host size from SetUp, so a change there has to be
        // made here too. The rectangle excludes its right and bottom edges, and with an empty one
        // each pixel of the colour is reported as a failure.
        int n = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                if (px[y * 60 + x] == c) {
                    EXPECT_TRUE(x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                        << x << "," << y;
                    ++n;
                }
        return n;
    }
    void fillAll(HDC dc, COLORREF c) {
        HBRUSH b = CreateSolidBrush(c);
        // Starting at negative coordinates tests the cut at the left and top edges as well as at
        // the right and bottom.
        RECT everything{-1000, -1000, 1000, 1000};
        FillRect(dc, &everything, b);
        DeleteObject(b);
    }

    HWND host = nullptr;
};

}  // namespace

TEST_F(WindowDC, ChildDrawsAtItsOffsetCutToItselfAndItsAncestors) {
    // In host coordinates a covers (10,5) to (30,20). With b starting at (10+12, 5+8) = (22,13),
    // only 8 by 7 pixels of b lie inside a.
    HWND a = child(host, 10, 5, 20, 15);
    HWND b = child(a, 12, 8, 30, 30);  // sticks out of a at the right and bottom
    DesktopPumpMessages();
    HDC dc = GetDC(b);
    ASSERT_NE(dc, nullptr);
    fillAll(dc, red);
    EXPECT_EQ(GetPixel(dc, 0, 0), red);
    // Column 8 of b is column 12+8 = 20 of a, the first one past a's right edge.
    EXPECT_EQ(GetPixel(dc, 8, 0), CLR_INVALID) << "outside the parent: not visible";
    ReleaseDC(b, dc);
    const std::vector<COLORREF> px = capture();
    EXPECT_EQ(countInside(px, red, RECT{22, 13, 30, 20}), 8 * 7);

    // Lines and text are cut the same way.
    HDC adc = GetDC(a);
    HGDIOBJ old = SelectObject(adc, GetStockObject(BLACK_PEN));
    // The line runs along row 2 of a, which is host row 5+2 = 7. Of its columns from -50 to 99
    // only a's 20 remain, host columns 10 to 29.
    MoveToEx(adc, -50, 2, nullptr);
    LineTo(adc, 100, 2);
    SelectObject(adc, old);
    ReleaseDC(a, adc);
    EXPECT_EQ(countInside(capture(), RGB(0, 0, 0), RECT{10, 7, 30, 8}), 20);
}

TEST_F(WindowDC, BlockTransfersReadAndWriteWindows) {
    HWND a = child(host, 10, 5, 20, 15);
    DesktopPumpMessages();
    HDC wdc = GetDC(a);
    fillAll(wdc, red);
    // Copy from the window into a bitmap: the part beyond the window's visible area stays.
    HDC mem = CreateCompatibleDC(wdc);
    HBITMAP bm = CreateCompatibleBitmap(wdc, 30, 30);
    HGDIOBJ oldBm = SelectObject(mem, bm);
    EXPECT_TRUE(BitBlt(mem, 0, 0, 30, 30, wdc, 0, 0, SRCCOPY));
    // The window is 20 by 15, so (19,14) is the last pixel copied, and column 20 keeps the black
    // the bitmap started with.
    EXPECT_EQ(GetPixel(mem, 19, 14), red);
    EXPECT_EQ(GetPixel(mem, 20, 14), RGB(0, 0, 0));
    // And back to another place, cut to the window.
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    RECT all{0, 0, 30, 30};
    FillRect(mem, &all, green);
    DeleteObject(green);
    // Starting at (5,5) in a 20 by 15 window leaves 15 by 10 of the 30 by 30 block. In the host
    // that is (15,10) to (30,20).
    EXPECT_TRUE(BitBlt(wdc, 5, 5, 30, 30, mem, 0, 0, SRCCOPY));
    EXPECT_EQ(countInside(capture(), RGB(0, 255, 0), RECT{15, 10, 30, 20}), 15 * 10);
    // A bitmap must not be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(mem, oldBm);
    DeleteObject(bm);
    DeleteDC(mem);
    ReleaseDC(a, wdc);
}

TEST_F(WindowDC, BlockTransfersAreCountedWithWhatTheyWroteIntoWindows) {
    HWND a = child(host, 10, 5, 20, 15);
    DesktopPumpMessages();
    HDC wdc = GetDC(a);
    HDC mem = CreateCompatibleDC(wdc);
    HBITMAP bm = CreateCompatibleBitmap(wdc, 30, 30);
    HGDIOBJ oldBm = SelectObject(mem, bm);
    // Clearing the counters here keeps the setup and the first paint out of the numbers below.
    DesktopResetBlockTransferStats();
    DesktopBlockTransferStats s{};
    DesktopGetBlockTransferStats(&s);
    EXPECT_EQ(s.transfers, 0);

    BitBlt(mem, 0, 0, 30, 30, wdc, 0, 0, SRCCOPY);  // into a bitmap: counted, no window
    BitBlt(wdc, 5, 5, 30, 30, mem, 0, 0, SRCCOPY);  // cut to the window's 20 x 15
    BitBlt(wdc, 2, 1, 1, 1, mem, 0, 0, SRCCOPY);
    BitBlt(wdc, 40, 40, 5, 5, mem, 0, 0, SRCCOPY);  // wholly outside: writes nothing
    EXPECT_FALSE(BitBlt(nullptr, 0, 0, 5, 5, mem, 0, 0, SRCCOPY));  // no context: not counted
    DesktopGetBlockTransferStats(&s);
    // Each call with a valid destination counts, even the one into the bitmap and the one that
    // wrote nothing.
    EXPECT_EQ(s.transfers, 4);
    EXPECT_EQ(s.windowTransfers, 2);
    // Pixels are counted after the cut: 150 from the first window transfer and 1 from the second.
    EXPECT_EQ(s.windowPixels, 15 * 10 + 1);
    // The area is the bounding box of (5,5)-(20,15) and (2,1)-(3,2), in the window's own
    // coordinates. In host coordinates its left edge would be 12.
    EXPECT_EQ(s.windowArea.left, 2);
    EXPECT_EQ(s.windowArea.top, 1);
    EXPECT_EQ(s.windowArea.right, 20);
    EXPECT_EQ(s.windowArea.bottom, 15);

    DesktopResetBlockTransferStats();
    DesktopGetBlockTransferStats(&s);
    EXPECT_EQ(s.transfers, 0);
    EXPECT_EQ(s.windowPixels, 0);
    SelectObject(mem, oldBm);
    DeleteObject(bm);
    DeleteDC(mem);
    ReleaseDC(a, wdc);
}

TEST_F(WindowDC, PaintingIsCutToTheUpdateArea) {
    HWND a = child(host, 10, 5, 20, 15);
    DesktopPumpMessages();  // first paint: all blue
    HDC dc = GetDC(a);
    // Red over the whole window makes it visible afterwards which pixels the second paint touched.
    fillAll(dc, red);
    ReleaseDC(a, dc);
    // Shifted by the window's offset of (10,5), this becomes (12,8) to (16,10) in the host.
    RECT part{2, 3, 6, 5};
    InvalidateRect(a, &part, FALSE);
    DesktopPumpMessages();
    const std::vector<COLORREF> px = capture();
    EXPECT_EQ(countInside(px, RGB(0, 0, 255), RECT{12, 8, 16, 10}), 4 * 2);
    // The other 300 - 8 = 292 pixels must still be red, although the window procedure asked to
    // fill everything.
    EXPECT_EQ(countInside(px, red, RECT{10, 5, 30, 20}), 20 * 15 - 4 * 2);
}

TEST_F(WindowDC, HiddenAndDeadWindows) {
    HWND a = child(host, 10, 5, 20, 15);
    DesktopPumpMessages();
    ShowWindow(a, SW_HIDE);
    HDC dc = GetDC(a);
    ASSERT_NE(dc, nullptr) << "a hidden window still has a context";
    fillAll(dc, red);
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
    // The empty rectangle makes a single red pixel anywhere in the host fail the check.
    EXPECT_EQ(countInside(capture(), red, RECT{0, 0, 0, 0}), 0);
    DestroyWindow(a);
    fillAll(dc, red);  // the context outlives its window harmlessly
    // The context still has to be given back after its window is gone, and the call accepts the
    // dead handle. GetDC below refuses the same handle.
    EXPECT_EQ(ReleaseDC(a, dc), 1);
    EXPECT_EQ(GetDC(a), nullptr);
}
