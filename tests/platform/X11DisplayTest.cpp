// The desktop shown on a real X server (a private Xvfb): what the server shows equals the
// headless capture pixel for pixel, through shared memory and through plain images; child
// windows are X windows of their own, placed, stacked, shown and hidden as the desktop's;
// exposed parts are painted again; the server's pointer and buttons arrive as the layer's
// messages and key state; the window manager's close request closes the window.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/Desktop.h"
#include "platform/Gdi.h"
#include "platform/Kernel.h"
#include "platform/User.h"
#include "tests/support/X11Probe.h"
#include "tests/support/XvfbServer.h"

namespace {

constexpr int hostX = 30, hostY = 40, hostW = 200, hostH = 120;
constexpr char testClass[] = "X11DisplayTestWindow";
constexpr char childClass[] = "X11DisplayTestChild";
constexpr char dragClass[] = "X11DisplayTestDrag";

struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    HWND hwnd;
};
std::vector<Seen> seen;
int paints = 0;
std::map<HWND, int> paintsOf;  // by window, top-level and children alike

void fill(HDC dc, RECT r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// A picture with edges, text and lines, so that a shifted, cut or recoloured copy shows.
void drawPicture(HDC dc) {
    fill(dc, RECT{0, 0, hostW, hostH}, RGB(250, 248, 240));
    fill(dc, RECT{10, 10, 70, 50}, RGB(200, 30, 40));
    fill(dc, RECT{60, 40, 120, 90}, RGB(20, 120, 220));
    fill(dc, RECT{hostW - 1, 0, hostW, hostH}, RGB(0, 0, 0));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(10, 160, 60));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, 0, hostH - 1, nullptr);
    LineTo(dc, hostW - 1, 0);
    SelectObject(dc, old);
    DeleteObject(pen);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(30, 30, 30));
    RECT text{130, 95, hostW, hostH};
    DrawTextA(dc, "Decay 2.5 s", -1, &text, DT_LEFT | DT_TOP | DT_SINGLELINE);
}

LRESULT CALLBACK recordingProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_PAINT) {
        ++paints;
        ++paintsOf[hwnd];
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(hwnd, &ps);
        drawPicture(dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    seen.push_back(Seen{message, wp, lp, hwnd});
    return DefWindowProcA(hwnd, message, wp, lp);
}

// A child painted in the colour its user data holds, with a dark edge along its top.
LRESULT CALLBACK childProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_PAINT) {
        ++paintsOf[hwnd];
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r{};
        GetClientRect(hwnd, &r);
        fill(dc, r, static_cast<COLORREF>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)));
        fill(dc, RECT{0, 0, r.right, 2}, RGB(20, 20, 20));
        EndPaint(hwnd, &ps);
        return 0;
    }
    seen.push_back(Seen{message, wp, lp, hwnd});
    return DefWindowProcA(hwnd, message, wp, lp);
}

// What a control handling a press read of the devices, and what its drag loop saw step by
// step until the button read up (as the fader's loop does: read, sleep, read again).
struct PressRead {
    bool leftDown;
    bool controlDown;
    WPARAM flags;
    POINT cursor;
};
std::vector<PressRead> pressReads;
struct DragStep {
    bool down;
    POINT cursor;
};
std::vector<DragStep> dragSteps;
constexpr int dragStepLimit = 2000;
// The loop sleeps through the desktop (Sleep), or on its own, telling the desktop nothing.
bool sleepThroughDesktop = true;

LRESULT CALLBACK dragLoopProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_LBUTTONDOWN) {
        POINT p{};
        GetCursorPos(&p);
        pressReads.push_back(PressRead{(GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0,
                                       (GetKeyState(VK_CONTROL) & 0x8000) != 0, wp, p});
        dragSteps.clear();
        for (int i = 0; i < dragStepLimit; ++i) {
            const bool down = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
            GetCursorPos(&p);
            dragSteps.push_back(DragStep{down, p});
            if (!down) break;
            if (sleepThroughDesktop)
                Sleep(1);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return recordingProc(hwnd, message, wp, lp);
}

// Pumps the desktop until the condition holds or a few seconds have passed.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        DesktopPumpMessages();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The headless capture of the window, as 0x00RRGGBB.
std::vector<uint32_t> headlessPixels(HWND w) {
    LONG width = 0, height = 0;
    std::vector<BYTE> rgba(DesktopCaptureWindow(w, nullptr, 0, &width, &height));
    DesktopCaptureWindow(w, rgba.data(), rgba.size(), &width, &height);
    std::vector<uint32_t> out;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        out.push_back((uint32_t(rgba[i]) << 16) | (uint32_t(rgba[i + 1]) << 8) | rgba[i + 2]);
    return out;
}

// The server shows the pixels (as its visual holds them) in the window's top hostW x hostH,
// polled: the server draws on its own time.
void expectServerShows(Display* display, Window xw, const std::vector<uint32_t>& expected) {
    std::vector<uint32_t> got;
    pumpUntil([&] { return (got = serverPixels(display, xw, hostW, hostH)) == expected; }, 3000);
    ASSERT_EQ(got.size(), expected.size());
    int wrong = 0;
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != expected[i] && wrong++ < 5)
            ADD_FAILURE() << "pixel " << i % hostW << "," << i / hostW << ": server " << std::hex
                          << got[i] << " headless " << expected[i];
    EXPECT_EQ(wrong, 0);
}

bool sawMessage(UINT message) {
    for (const Seen& s : seen)
        if (s.message == message) return true;
    return false;
}

size_t countOf(UINT message) {
    size_t n = 0;
    for (const Seen& s : seen) n += s.message == message;
    return n;
}

const Seen* lastOf(UINT message) {
    for (auto it = seen.rbegin(); it != seen.rend(); ++it)
        if (it->message == message) return &*it;
    return nullptr;
}

class X11Display : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.ok()) << server.error();
        display = XOpenDisplay(server.name().c_str());
        ASSERT_NE(display, nullptr);
        DesktopReset();
        seen.clear();
        paints = 0;
        paintsOf.clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = recordingProc;
        wc.lpszClassName = testClass;
        RegisterClassA(&wc);
        wc.lpfnWndProc = childProc;
        wc.lpszClassName = childClass;
        RegisterClassA(&wc);
        wc.lpfnWndProc = dragLoopProc;
        wc.lpszClassName = dragClass;
        RegisterClassA(&wc);
        pressReads.clear();
        dragSteps.clear();
        sleepThroughDesktop = true;
    }
    void TearDown() override {
        DesktopReset();
        DesktopUseHeadlessDisplay();
        UnregisterClassA(testClass, nullptr);
        UnregisterClassA(childClass, nullptr);
        UnregisterClassA(dragClass, nullptr);
        if (display) XCloseDisplay(display);
    }

    HWND openWindow(const char* title, DWORD flags = 0, const char* windowClass = testClass) {
        EXPECT_TRUE(DesktopUseX11Display(server.name().c_str(), flags));
        HWND w = CreateWindowExA(0, windowClass, title, WS_OVERLAPPED | WS_VISIBLE, hostX, hostY,
                                 hostW, hostH, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(w, nullptr);
        EXPECT_TRUE(pumpUntil([&] { return paints > 0 && serverWindow(title) != 0; }));
        return w;
    }

    // The server's window of exactly that title, from the test's own connection.
    Window serverWindow(const char* title) {
        const Window w = findTopLevel(display, title);
        char* name = nullptr;
        const bool exact =
            w && XFetchName(display, w, &name) && name && std::strcmp(name, title) == 0;
        if (name) XFree(name);
        return exact ? w : 0;
    }

    // What the server shows in the window, as 0x00RRGGBB.
    std::vector<uint32_t> serverPixels(Window w) {
        return ::serverPixels(display, w, hostW, hostH);
    }

    std::vector<uint32_t> headlessPixels(HWND w) { return ::headlessPixels(w); }

    // The server shows what the headless capture holds.
    void expectServerMatches(HWND w, Window xw) {
        const std::vector<uint32_t> expected = headlessPixels(w);
        ASSERT_EQ(expected.size(), size_t(hostW) * hostH);
        expectServerShows(display, xw, expected);
    }

    HWND openChild(HWND parent, RECT r, COLORREF colour, bool visible = true) {
        HWND c =
            CreateWindowExA(0, childClass, "", WS_CHILD | (visible ? WS_VISIBLE : 0), r.left, r.top,
                            r.right - r.left, r.bottom - r.top, parent, nullptr, nullptr, nullptr);
        EXPECT_NE(c, nullptr);
        SetWindowLongPtrA(c, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
        InvalidateRect(c, nullptr, TRUE);
        return c;
    }

    // A window with a child and a grandchild, shown on the server.
    struct Family {
        HWND top;
        Window xtop;
        HWND child, grandchild;
    };
    Family openFamily(const char* title) {
        Family f{};
        f.top = openWindow(title);
        f.xtop = serverWindow(title);
        EXPECT_NE(f.xtop, 0u);
        f.child = openChild(f.top, RECT{10, 10, 110, 70}, RGB(200, 60, 60));
        f.grandchild = openChild(f.child, RECT{20, 15, 60, 45}, RGB(60, 200, 60));
        return f;
    }

    // The cursor once the desktop sees it at the point (polled without pumping, as a drag
    // loop does), or where it is after a few seconds.
    static POINT cursorOnceAt(POINT want) {
        POINT p{};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (GetCursorPos(&p) && (p.x != want.x || p.y != want.y) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return p;
    }

    // The server's children of an X window, bottom first, as the server stacks them.
    std::vector<Window> serverChildren(Window w) {
        XSync(display, False);
        Window root = 0, parent = 0, *list = nullptr;
        unsigned n = 0;
        std::vector<Window> out;
        if (XQueryTree(display, w, &root, &parent, &list, &n) && list) {
            out.assign(list, list + n);
            XFree(list);
        }
        return out;
    }

    // Each child's rectangle in its parent and whether the server maps it, bottom first.
    struct Placed {
        RECT rect;
        bool mapped;
        bool operator==(const Placed& o) const {
            return mapped == o.mapped && rect.left == o.rect.left && rect.top == o.rect.top &&
                   rect.right == o.rect.right && rect.bottom == o.rect.bottom;
        }
    };
    std::vector<Placed> placedChildren(Window w) {
        std::vector<Placed> out;
        for (Window c : serverChildren(w)) {
            XWindowAttributes a{};
            XGetWindowAttributes(display, c, &a);
            out.push_back(
                Placed{RECT{a.x, a.y, a.x + a.width, a.y + a.height}, a.map_state != IsUnmapped});
        }
        return out;
    }
    // Pumps until the server's children of w are placed as expected.
    void expectChildren(Window w, const std::vector<Placed>& expected) {
        std::vector<Placed> got;
        EXPECT_TRUE(pumpUntil([&] { return (got = placedChildren(w)) == expected; }, 3000));
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i] == expected[i])
                << "child " << i << ": " << got[i].rect.left << "," << got[i].rect.top << " "
                << got[i].rect.right << "," << got[i].rect.bottom << " mapped " << got[i].mapped;
    }

    // A window of the class made and shown on the server while the display is already in use.
    HWND openAnother(const char* title, const char* windowClass = testClass) {
        HWND w = CreateWindowExA(0, windowClass, title, WS_OVERLAPPED | WS_VISIBLE, hostX, hostY,
                                 hostW, hostH, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(w, nullptr);
        EXPECT_TRUE(pumpUntil([&] { return serverWindow(title) != 0; }));
        return w;
    }

    // Where the server has the window's origin on its screen.
    POINT serverOrigin(Window w) {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display, w, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        return POINT{x, y};
    }

    // A property of the window as bytes, empty when it is not set.
    std::string property(Window w, const char* name, Atom type) {
        Atom got = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::string out;
        if (XGetWindowProperty(display, w, XInternAtom(display, name, False), 0, 4096, False, type,
                               &got, &format, &items, &after, &data) == Success &&
            data) {
            // Xlib hands 32-bit items over as longs.
            out.assign(reinterpret_cast<char*>(data),
                       items * (format == 32 ? sizeof(long) : format / 8));
            XFree(data);
        }
        return out;
    }

    int xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        return server.run(argv);
    }

    XvfbServer server;
    Display* display = nullptr;
};

// Both ways of sending pixels: a painted window, a block transfer outside painting and a part
// the server lost all show exactly what the headless desktop holds.
TEST_F(X11Display, ServerShowsTheHeadlessPixelsThroughEitherTransport) {
    const struct {
        const char* name;
        DWORD flags;
        BOOL shared;
    } transports[] = {{"shared memory", 0, TRUE},
                      {"plain images", DESKTOP_X11_NO_SHARED_MEMORY, FALSE}};
    for (const auto& t : transports) {
        SCOPED_TRACE(t.name);
        DesktopReset();
        paints = 0;
        HWND w = openWindow(t.name, t.flags);
        const Window xw = serverWindow(t.name);
        ASSERT_NE(xw, 0u);
        EXPECT_EQ(DesktopDisplayUsesSharedMemory(), t.shared);
        expectServerMatches(w, xw);

        // A block transfer through the window's own context, with no message pumped after it.
        HDC screen = GetDC(w);
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 30);
        HGDIOBJ old = SelectObject(memory, bitmap);
        fill(memory, RECT{0, 0, 40, 30}, RGB(255, 200, 0));
        fill(memory, RECT{5, 5, 15, 25}, RGB(90, 0, 120));
        BitBlt(screen, 150, 20, 40, 30, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(w, screen);
        const std::vector<uint32_t> afterBlit = headlessPixels(w);
        EXPECT_EQ(afterBlit[25 * hostW + 185], 0xFFC800u);
        EXPECT_EQ(serverPixels(xw), afterBlit);

        // The server forgets a part (cleared to the window's background) and asks for it again.
        const int before = paints;
        XClearArea(display, xw, 0, 0, 100, 60, True);
        XSync(display, False);
        ASSERT_TRUE(pumpUntil([&] { return paints > before; }));
        expectServerMatches(w, xw);
        DestroyWindow(w);
        EXPECT_TRUE(pumpUntil([&] {
            XSync(display, False);
            return serverWindow(t.name) == 0;
        })) << "the server window stays after the desktop's window is gone";
    }
}

// A real press, drag out of the window and release: messages where the pointer was, the
// button held in the key state and the cursor followed without any message pumped, and the
// wheel never a click.
TEST_F(X11Display, PointerPressDragAndReleaseArriveAsMessagesAndKeyState) {
    HWND w = openWindow("pointer");
    ASSERT_EQ(xdotool({"mousemove", std::to_string(hostX + 50), std::to_string(hostY + 60)}), 0);
    ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
    ASSERT_TRUE(pumpUntil([] { return sawMessage(WM_LBUTTONDOWN); }));
    EXPECT_EQ(lastOf(WM_LBUTTONDOWN)->lParam, MAKELPARAM(50, 60));
    EXPECT_EQ(lastOf(WM_LBUTTONDOWN)->wParam & MK_LBUTTON, WPARAM(MK_LBUTTON));
    EXPECT_NE(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);

    // A drag loop polls without pumping: the devices must follow the server, also outside.
    ASSERT_EQ(
        xdotool({"mousemove", std::to_string(hostX + hostW + 40), std::to_string(hostY + 10)}), 0);
    const POINT p = cursorOnceAt(POINT{hostX + hostW + 40, hostY + 10});
    EXPECT_EQ(p.x, hostX + hostW + 40);
    EXPECT_EQ(p.y, hostY + 10);
    EXPECT_NE(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);

    ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
    ASSERT_TRUE(pumpUntil([] { return sawMessage(WM_LBUTTONUP); }));
    // The window held the pointer through the drag, so the release came to it.
    EXPECT_EQ(lastOf(WM_LBUTTONUP)->lParam, MAKELPARAM(hostW + 40, 10));
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);

    // Right and middle buttons click; the wheel (4, 5) does not.
    seen.clear();
    ASSERT_EQ(xdotool({"mousemove", std::to_string(hostX + 20), std::to_string(hostY + 20)}), 0);
    for (const char* button : {"4", "5", "3", "2"}) ASSERT_EQ(xdotool({"click", button}), 0);
    ASSERT_TRUE(pumpUntil([] { return sawMessage(WM_MBUTTONUP); }));
    std::vector<UINT> buttons;
    for (const Seen& s : seen)
        if (s.message >= WM_LBUTTONDOWN && s.message <= WM_MBUTTONUP) buttons.push_back(s.message);
    EXPECT_EQ(buttons,
              (std::vector<UINT>{WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MBUTTONDOWN, WM_MBUTTONUP}));
    EXPECT_TRUE(IsWindow(w));
}

// A window embedded in another program's X window, before it shows and after: a child of that
// window at (0, 0) with the headless pixels, its children inside it, taking the clicks made in
// it; when the other program destroys its window, ours goes quietly and the desktop goes on.
TEST_F(X11Display, AnEmbeddedWindowShowsInsideAForeignWindowAndGoesWithIt) {
    for (const bool shownFirst : {false, true}) {
        SCOPED_TRACE(shownFirst ? "embedded once shown" : "embedded before it shows");
        DesktopReset();
        seen.clear();
        paints = 0;
        ASSERT_TRUE(DesktopUseX11Display(server.name().c_str(), 0));
        const int fx = 300, fy = 200;
        const Window foreign = XCreateSimpleWindow(display, DefaultRootWindow(display), fx, fy,
                                                   hostW + 40, hostH + 40, 0, 0, 0);
        XMapWindow(display, foreign);
        XSync(display, False);
        HWND w = CreateWindowExA(0, testClass, "embedded", WS_OVERLAPPED | WS_VISIBLE, hostX, hostY,
                                 hostW, hostH, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(w, nullptr);
        if (shownFirst) {
            ASSERT_TRUE(pumpUntil([&] { return serverWindow("embedded") != 0; }));
        }
        EXPECT_TRUE(DesktopEmbedHostWindow(w, foreign));
        openChild(w, RECT{10, 10, 110, 70}, RGB(200, 60, 60));
        std::vector<Window> inside;
        ASSERT_TRUE(pumpUntil([&] {
            XSync(display, False);
            inside = serverChildren(foreign);
            return paints > 0 && inside.size() == 1;
        }));
        XWindowAttributes a{};
        XGetWindowAttributes(display, inside[0], &a);
        EXPECT_EQ(a.x, 0);
        EXPECT_EQ(a.y, 0);
        EXPECT_EQ(serverChildren(inside[0]).size(), 1u);
        EXPECT_EQ(DesktopNativeWindow(w), inside[0]);
        expectServerMatches(w, inside[0]);

        ASSERT_EQ(xdotool({"mousemove", std::to_string(fx + 150), std::to_string(fy + 90)}), 0);
        ASSERT_EQ(xdotool({"click", "1"}), 0);
        ASSERT_TRUE(pumpUntil([] { return sawMessage(WM_LBUTTONUP); }));
        EXPECT_EQ(lastOf(WM_LBUTTONDOWN)->lParam, MAKELPARAM(150, 90));

        XDestroyWindow(display, foreign);
        XSync(display, False);
        InvalidateRect(w, nullptr, TRUE);
        const int before = paints;
        EXPECT_TRUE(pumpUntil([&] { return paints > before; }));
        for (int i = 0; i < 10; ++i) DesktopPumpMessages();
        EXPECT_FALSE(DesktopDisplayLost());
        EXPECT_TRUE(IsWindow(w));
        EXPECT_EQ(DesktopNativeWindow(w), 0u);
        DestroyWindow(w);
        DesktopPumpMessages();
    }
    // Only top-level windows embed.
    HWND top = DesktopCreateHostWindow(0, 0, 50, 50, "top");
    HWND child = openChild(top, RECT{0, 0, 10, 10}, RGB(0, 0, 0));
    EXPECT_FALSE(DesktopEmbedHostWindow(child, DefaultRootWindow(display)));
}

// The layer's quiet handler for protocol errors is process-wide in Xlib: errors of another
// connection (a toolkit's, when the layer lives inside another program) still reach the
// handler that was there before, and the layer's own stay quiet.
int othersErrors = 0;
int countOthersError(Display*, XErrorEvent*) {
    ++othersErrors;
    return 0;
}

TEST_F(X11Display, AnotherConnectionsErrorsReachItsOwnHandler) {
    XSetErrorHandler(countOthersError);
    HWND w = openWindow("errors");
    othersErrors = 0;
    XWindowAttributes a{};
    XGetWindowAttributes(display, 0x1fffffff, &a);  // no such window
    XSync(display, False);
    EXPECT_EQ(othersErrors, 1);
    // The desktop's own failed requests (its window destroyed under it) stay its own.
    const Window xw = serverWindow("errors");
    ASSERT_NE(xw, 0u);
    XDestroyWindow(display, xw);
    XSync(display, False);
    InvalidateRect(w, nullptr, TRUE);
    for (int i = 0; i < 10; ++i) DesktopPumpMessages();
    EXPECT_EQ(othersErrors, 1);
    EXPECT_FALSE(DesktopDisplayLost());
}

// Keys typed into the window come as key messages; the window manager's close request comes
// as WM_CLOSE, which by default closes the window and takes it off the server.
TEST_F(X11Display, KeysAndTheCloseRequestReachTheWindow) {
    HWND w = openWindow("keys");
    const Window xw = serverWindow("keys");
    ASSERT_EQ(xdotool({"mousemove", std::to_string(hostX + 20), std::to_string(hostY + 20)}), 0);
    ASSERT_EQ(xdotool({"key", "space", "q"}), 0);
    ASSERT_TRUE(pumpUntil([] {
        const Seen* up = lastOf(WM_KEYUP);
        return up && up->wParam == 'Q';
    }));
    std::vector<WPARAM> downs;
    for (const Seen& s : seen)
        if (s.message == WM_KEYDOWN) downs.push_back(s.wParam);
    EXPECT_EQ(downs, (std::vector<WPARAM>{VK_SPACE, 'Q'}));

    sendCloseRequest(display, xw);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(w); }));
    EXPECT_TRUE(sawMessage(WM_CLOSE));
    EXPECT_TRUE(pumpUntil([&] {
        XSync(display, False);
        return serverWindow("keys") == 0;
    }));
}

// Child windows are the server's windows too: each inside its parent's, where the desktop
// has it, stacked as the desktop's z-order (the later sibling on top), mapped while it is
// shown, moved, unmapped and destroyed with the desktop's window; the composed picture,
// children cut by their parents included, equals the headless one.
TEST_F(X11Display, ChildWindowsAreServerWindowsPlacedAndStackedAsTheDesktopHasThem) {
    const Family f = openFamily("children");
    const HWND w = f.top, a = f.child, inA = f.grandchild;
    const Window xw = f.xtop;
    HWND b = openChild(w, RECT{90, 40, 170, 100}, RGB(60, 60, 200));
    openChild(b, RECT{60, 40, 100, 80}, RGB(240, 220, 40));  // reaches past its parent
    HWND hidden = openChild(w, RECT{150, 5, 180, 35}, RGB(0, 160, 160), false);

    expectChildren(xw, {{RECT{10, 10, 110, 70}, true},
                        {RECT{90, 40, 170, 100}, true},
                        {RECT{150, 5, 180, 35}, false}});
    const std::vector<Window> top = serverChildren(xw);
    ASSERT_EQ(top.size(), 3u);
    expectChildren(top[0], {{RECT{20, 15, 60, 45}, true}});
    expectChildren(top[1], {{RECT{60, 40, 100, 80}, true}});
    expectServerMatches(w, xw);

    // Drawn through the grandchild's own context outside painting: on the server at once.
    HDC dc = GetDC(inA);
    fill(dc, RECT{5, 5, 25, 20}, RGB(255, 0, 255));
    ReleaseDC(inA, dc);
    const std::vector<uint32_t> drawn = headlessPixels(w);
    EXPECT_EQ(drawn[(10 + 15 + 6) * hostW + 10 + 20 + 6], 0xFF00FFu);
    EXPECT_EQ(serverPixels(xw), drawn);

    ShowWindow(hidden, SW_SHOW);
    ShowWindow(b, SW_HIDE);
    MoveWindow(a, 5, 50, 60, 40, TRUE);
    expectChildren(xw, {{RECT{5, 50, 65, 90}, true},
                        {RECT{90, 40, 170, 100}, false},
                        {RECT{150, 5, 180, 35}, true}});
    expectServerMatches(w, xw);

    DestroyWindow(b);
    DestroyWindow(inA);
    expectChildren(xw, {{RECT{5, 50, 65, 90}, true}, {RECT{150, 5, 180, 35}, true}});
    expectChildren(serverChildren(xw)[0], {});
    expectServerMatches(w, xw);
}

// The server forgets only a child's pixels: that child alone is painted again, and shows
// what it showed before.
TEST_F(X11Display, AnExposedChildAloneIsPaintedAgain) {
    const Family f = openFamily("exposed child");
    const HWND w = f.top, a = f.child, inA = f.grandchild;
    const Window xw = f.xtop;
    expectChildren(xw, {{RECT{10, 10, 110, 70}, true}});
    expectServerMatches(w, xw);
    const std::vector<Window> top = serverChildren(xw);
    ASSERT_EQ(top.size(), 1u);
    const std::vector<Window> inner = serverChildren(top[0]);
    ASSERT_EQ(inner.size(), 1u);

    const std::map<HWND, int> before = paintsOf;
    XClearArea(display, inner[0], 0, 0, 0, 0, True);
    XSync(display, False);
    ASSERT_TRUE(pumpUntil([&] { return paintsOf[inA] > before.at(inA); }));
    DesktopPumpMessages();
    EXPECT_EQ(paintsOf[w], before.at(w));
    EXPECT_EQ(paintsOf[a], before.at(a));
    expectServerMatches(w, xw);
}

// A press inside a grandchild comes to it in its own coordinates; the pointer stays with it
// through a drag that leaves the whole window, so the release comes to it as well.
TEST_F(X11Display, APressInAChildArrivesThereAndItsDragMayLeaveIt) {
    const Family f = openFamily("child press");
    const HWND inA = f.grandchild;
    expectChildren(f.xtop, {{RECT{10, 10, 110, 70}, true}});
    ASSERT_EQ(xdotool({"mousemove", std::to_string(hostX + 10 + 20 + 5),
                       std::to_string(hostY + 10 + 15 + 6)}),
              0);
    ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
    ASSERT_TRUE(pumpUntil([] { return sawMessage(WM_LBUTTONDOWN); }));
    EXPECT_EQ(lastOf(WM_LBUTTONDOWN)->hwnd, inA);
    EXPECT_EQ(lastOf(WM_LBUTTONDOWN)->lParam, MAKELPARAM(5, 6));

    ASSERT_EQ(xdotool({"mousemove", std::to_string(hostX + hostW + 30),
                       std::to_string(hostY + hostH + 20)}),
              0);
    const POINT p = cursorOnceAt(POINT{hostX + hostW + 30, hostY + hostH + 20});
    EXPECT_EQ(p.x, hostX + hostW + 30);
    EXPECT_EQ(p.y, hostY + hostH + 20);
    EXPECT_NE(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
    ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
    ASSERT_TRUE(pumpUntil([] { return sawMessage(WM_LBUTTONUP); }));
    EXPECT_EQ(lastOf(WM_LBUTTONUP)->hwnd, inA);
    EXPECT_EQ(lastOf(WM_LBUTTONUP)->lParam, MAKELPARAM(hostW + 30 - 10 - 20, hostH + 20 - 10 - 15));
}

// The server goes away under a shown window: the process lives on, the loss is reported,
// the desktop's calls keep answering and the window can still be painted and destroyed.
TEST_F(X11Display, ALostServerIsReportedAndEndsNothing) {
    HWND w = openWindow("lost");
    HWND child = openChild(w, RECT{10, 10, 60, 40}, RGB(200, 60, 60));
    DesktopPumpMessages();
    EXPECT_FALSE(DesktopDisplayLost());
    XCloseDisplay(display);
    display = nullptr;
    server.stop();
    EXPECT_TRUE(pumpUntil([] { return DesktopDisplayLost() != FALSE; }));
    InvalidateRect(w, nullptr, TRUE);
    DesktopPumpMessages();
    POINT p{};
    EXPECT_TRUE(GetCursorPos(&p));
    GetAsyncKeyState(VK_LBUTTON);
    ShowWindow(child, SW_HIDE);
    EXPECT_TRUE(DestroyWindow(w));
    DesktopUseHeadlessDisplay();
    EXPECT_FALSE(DesktopDisplayLost());
}

// Press and release in one xdotool command (no time between them), four times and once with
// Control held: each press reads down while its message is handled, however short it was,
// the drag loop it starts then sees the release and ends, and every click arrives.
TEST_F(X11Display, AZeroLengthClickReadsDownWhileItsPressIsHandled) {
    openWindow("zero click", 0, dragClass);
    ASSERT_EQ(xdotool({"mousemove", std::to_string(hostX + 50), std::to_string(hostY + 40)}), 0);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(xdotool({"mousedown", "1", "mouseup", "1"}), 0);
    ASSERT_EQ(xdotool({"keydown", "ctrl", "mousedown", "1", "mouseup", "1", "keyup", "ctrl"}), 0);
    ASSERT_TRUE(pumpUntil([] { return countOf(WM_LBUTTONUP) == 5; }));
    ASSERT_EQ(pressReads.size(), 5u);
    for (size_t i = 0; i < pressReads.size(); ++i) {
        SCOPED_TRACE("click " + std::to_string(i));
        EXPECT_TRUE(pressReads[i].leftDown);
        EXPECT_EQ(pressReads[i].cursor.x, hostX + 50);
        EXPECT_EQ(pressReads[i].cursor.y, hostY + 40);
        EXPECT_EQ(pressReads[i].controlDown, i == 4);
        EXPECT_EQ((pressReads[i].flags & MK_CONTROL) != 0, i == 4);
    }
    ASSERT_FALSE(dragSteps.empty());
    EXPECT_FALSE(dragSteps.back().down);
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
    EXPECT_EQ(GetAsyncKeyState(VK_CONTROL) & 0x8000, 0);
}

// A drag loop that sleeps without telling the desktop still sees a 0 ms click's press, and
// then its release within a fraction of a second.
TEST_F(X11Display, AZeroLengthClickEndsALoopThatSleepsOnItsOwn) {
    sleepThroughDesktop = false;
    openWindow("own sleep", 0, dragClass);
    ASSERT_EQ(xdotool({"mousemove", std::to_string(hostX + 50), std::to_string(hostY + 40),
                       "mousedown", "1", "mouseup", "1"}),
              0);
    ASSERT_TRUE(pumpUntil([] { return sawMessage(WM_LBUTTONUP); }));
    ASSERT_EQ(pressReads.size(), 1u);
    EXPECT_TRUE(pressReads[0].leftDown);
    ASSERT_FALSE(dragSteps.empty());
    EXPECT_FALSE(dragSteps.back().down);
    EXPECT_LT(dragSteps.size(), size_t(dragStepLimit));
}

// A move and the release in one xdotool command while a drag loop runs: the loop sees the
// move no later than the release, so the step that finds the button up finds the pointer
// where it went up.
TEST_F(X11Display, AMoveAndReleaseInOneCommandReachTheDragLoopInOrder) {
    openWindow("move release", 0, dragClass);
    ASSERT_EQ(xdotool({"mousemove", std::to_string(hostX + 20), std::to_string(hostY + 20)}), 0);
    ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
    const POINT to{hostX + 150, hostY + 90};
    std::thread user([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        server.run(
            {"xdotool", "mousemove", std::to_string(to.x), std::to_string(to.y), "mouseup", "1"});
    });
    const bool released = pumpUntil([] { return sawMessage(WM_LBUTTONUP); });
    user.join();
    ASSERT_TRUE(released);
    ASSERT_EQ(pressReads.size(), 1u);
    ASSERT_GE(dragSteps.size(), 2u);
    EXPECT_TRUE(dragSteps.front().down);
    const DragStep& last = dragSteps.back();
    EXPECT_FALSE(last.down);
    EXPECT_EQ(last.cursor.x, to.x);
    EXPECT_EQ(last.cursor.y, to.y);
    EXPECT_EQ(lastOf(WM_LBUTTONUP)->lParam, MAKELPARAM(150, 90));
}

// The server goes away while the button is held: a loop that only reads the devices sees it
// up, and a wait on the lost display ends on its deadline.
TEST_F(X11Display, AServerLostMidPressReleasesTheButtons) {
    openWindow("lost press");
    ASSERT_EQ(xdotool({"mousemove", std::to_string(hostX + 30), std::to_string(hostY + 30)}), 0);
    ASSERT_EQ(xdotool({"keydown", "shift", "mousedown", "1"}), 0);
    ASSERT_TRUE(pumpUntil([] { return sawMessage(WM_LBUTTONDOWN); }));
    DesktopPumpMessages();
    ASSERT_NE(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
    ASSERT_NE(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
    XCloseDisplay(display);
    display = nullptr;
    server.stop();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while ((GetAsyncKeyState(VK_LBUTTON) & 0x8000) && std::chrono::steady_clock::now() < deadline)
        Sleep(5);
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
    EXPECT_TRUE(DesktopDisplayLost());
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT), WAIT_TIMEOUT);
}

// The wait ends on its deadline while the server is quiet, and as soon as a click arrives
// when one does, with the click's message queued.
TEST_F(X11Display, MsgWaitWakesOnTheServersInputAndOnItsDeadline) {
    openWindow("wait");
    DesktopPumpMessages();
    using clock = std::chrono::steady_clock;
    auto start = clock::now();
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 80, QS_INPUT), WAIT_TIMEOUT);
    EXPECT_GE(clock::now() - start, std::chrono::milliseconds(80));

    // A move alone wakes a wait for moves, a click one for buttons, soon after it happens.
    const struct {
        std::vector<std::string> action;
        DWORD wakeMask;
    } cases[] = {
        {{"mousemove", std::to_string(hostX + 60), std::to_string(hostY + 50)}, QS_MOUSEMOVE},
        {{"click", "1"}, QS_MOUSEBUTTON}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action.front());
        std::thread user([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            xdotool(c.action);
        });
        start = clock::now();
        const DWORD woke = MsgWaitForMultipleObjects(0, nullptr, FALSE, 20000, c.wakeMask);
        const auto waited = clock::now() - start;
        user.join();
        EXPECT_EQ(woke, WAIT_OBJECT_0);
        EXPECT_LT(waited, std::chrono::seconds(10));
    }
    POINT p{};
    GetCursorPos(&p);
    EXPECT_EQ(p.x, hostX + 60);
    EXPECT_EQ(p.y, hostY + 50);
    MSG m{};
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
    EXPECT_EQ(m.lParam, MAKELPARAM(60, 50));
}

// Holding a button and reading the devices as a drag loop does (six keys and the cursor a
// step), and waiting meanwhile, sends the server no request at all.
TEST_F(X11Display, ReadingTheDevicesAndWaitingAskTheServerNothing) {
    openWindow("requests");
    ASSERT_EQ(xdotool({"mousemove", std::to_string(hostX + 40), std::to_string(hostY + 40)}), 0);
    ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
    ASSERT_TRUE(pumpUntil([] { return sawMessage(WM_LBUTTONDOWN); }));
    DesktopPumpMessages();
    const unsigned long long before = DesktopDisplayRequestCount();
    EXPECT_GT(before, 0u);
    for (int step = 0; step < 1000; ++step) {
        for (int key : {VK_LBUTTON, VK_MBUTTON, VK_RBUTTON, VK_SHIFT, VK_CONTROL, VK_MENU})
            GetAsyncKeyState(key);
        POINT p{};
        GetCursorPos(&p);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 30, QS_INPUT);
    EXPECT_NE(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
    EXPECT_EQ(DesktopDisplayRequestCount(), before);
    ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
}

// Buttons 4 and 5 turn the wheel one notch each way, for the window under the cursor (a
// grandchild, then the top-level window itself) with the cursor's screen point and the MK_
// flags, Shift among them; they never click.
TEST_F(X11Display, TheWheelTurnsForTheWindowUnderTheCursor) {
    const Family f = openFamily("wheel");
    expectChildren(f.xtop, {{RECT{10, 10, 110, 70}, true}});
    const POINT overGrandchild{hostX + 10 + 20 + 5, hostY + 10 + 15 + 6};
    const POINT overTop{hostX + 150, hostY + 100};
    seen.clear();
    ASSERT_EQ(xdotool({"mousemove", std::to_string(overGrandchild.x),
                       std::to_string(overGrandchild.y), "click", "4", "click", "5"}),
              0);
    ASSERT_EQ(xdotool({"mousemove", std::to_string(overTop.x), std::to_string(overTop.y), "keydown",
                       "shift", "click", "5", "keyup", "shift"}),
              0);
    ASSERT_TRUE(pumpUntil([] { return countOf(WM_MOUSEWHEEL) == 3; }));
    std::vector<Seen> wheels;
    for (const Seen& s : seen)
        if (s.message == WM_MOUSEWHEEL) wheels.push_back(s);
    const struct {
        HWND hwnd;
        int delta;
        POINT at;
        bool shift;
    } expected[] = {{f.grandchild, WHEEL_DELTA, overGrandchild, false},
                    {f.grandchild, -WHEEL_DELTA, overGrandchild, false},
                    {f.top, -WHEEL_DELTA, overTop, true}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("notch " + std::to_string(i));
        EXPECT_EQ(wheels[i].hwnd, expected[i].hwnd);
        EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[i].wParam), expected[i].delta);
        EXPECT_EQ((GET_KEYSTATE_WPARAM(wheels[i].wParam) & MK_SHIFT) != 0, expected[i].shift);
        EXPECT_EQ(wheels[i].lParam, MAKELPARAM(expected[i].at.x, expected[i].at.y));
    }
    for (const Seen& s : seen)
        EXPECT_FALSE(s.message >= WM_LBUTTONDOWN && s.message <= WM_MBUTTONDBLCLK) << s.message;
}

// The title reaches the window manager in UTF-8 (and follows the window's text), with the
// window's class and its process.
TEST_F(X11Display, TheWindowIsNamedInUtf8WithItsClassAndProcess) {
    const std::string title = "caf\xc3\xa9 \xe2\x99\xaa.wav";
    ASSERT_TRUE(DesktopUseX11Display(server.name().c_str(), 0));
    HWND w = CreateWindowExA(0, testClass, title.c_str(), WS_OVERLAPPED | WS_VISIBLE, hostX, hostY,
                             hostW, hostH, nullptr, nullptr, nullptr, nullptr);
    Window xw = 0;
    ASSERT_TRUE(pumpUntil([&] { return (xw = findTopLevel(display, "caf")) != 0; }));
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    EXPECT_EQ(property(xw, "_NET_WM_NAME", utf8), title);
    EXPECT_EQ(property(xw, "WM_NAME", XA_STRING), "caf\xe9 ?.wav");
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(display, xw, &hint));
    EXPECT_STREQ(hint.res_class, "Lirandomere");
    EXPECT_STREQ(hint.res_name, program_invocation_short_name);
    XFree(hint.res_name);
    XFree(hint.res_class);
    const std::string pid = property(xw, "_NET_WM_PID", XA_CARDINAL);
    ASSERT_EQ(pid.size(), sizeof(long));
    long value = 0;
    std::memcpy(&value, pid.data(), sizeof value);
    EXPECT_EQ(value, static_cast<long>(getpid()));

    const std::string renamed = title + " (bypassed)";
    SetWindowTextA(w, renamed.c_str());
    InvalidateRect(w, nullptr, FALSE);
    EXPECT_TRUE(pumpUntil([&] { return property(xw, "_NET_WM_NAME", utf8) == renamed; }));
}

// Two windows the desktop opens at one place do not hide each other on the server, and each
// takes the clicks made in it, in its own coordinates.
TEST_F(X11Display, TwoWindowsAtOnePlaceOpenApartAndEachTakesItsOwnClicks) {
    HWND first = openWindow("first");
    HWND second = openAnother("second");
    const POINT a = serverOrigin(serverWindow("first"));
    const POINT b = serverOrigin(serverWindow("second"));
    EXPECT_EQ(a.x, hostX);
    EXPECT_EQ(a.y, hostY);
    EXPECT_FALSE(a.x == b.x && a.y == b.y);
    for (const auto& [hwnd, origin] : {std::pair{second, b}, std::pair{first, a}}) {
        seen.clear();
        ASSERT_EQ(xdotool({"mousemove", std::to_string(origin.x + 10),
                           std::to_string(origin.y + 12), "click", "1"}),
                  0);
        ASSERT_TRUE(pumpUntil([] { return sawMessage(WM_LBUTTONUP); }));
        EXPECT_EQ(lastOf(WM_LBUTTONDOWN)->hwnd, hwnd);
        EXPECT_EQ(lastOf(WM_LBUTTONDOWN)->lParam, MAKELPARAM(10, 12));
    }
}

// A 16-bit true-colour server shows the headless pixels as its visual holds them (five, six
// and five bits), through either transport; a server whose visual the desktop cannot draw is
// refused with a message that names it.
TEST(X11DisplayDepth, A16BitServerShowsTheHeadlessPixelsAndAnUndrawableVisualIsNamed) {
    XvfbServer server(640, 480, 16);
    ASSERT_TRUE(server.ok()) << server.error();
    Display* display = XOpenDisplay(server.name().c_str());
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(DefaultDepth(display, DefaultScreen(display)), 16);
    WNDCLASSA wc{};
    wc.lpfnWndProc = recordingProc;
    wc.lpszClassName = testClass;
    RegisterClassA(&wc);
    for (DWORD flags : {0u, DESKTOP_X11_NO_SHARED_MEMORY}) {
        SCOPED_TRACE(flags ? "plain images" : "shared memory");
        DesktopReset();
        ASSERT_TRUE(DesktopUseX11Display(server.name().c_str(), flags)) << DesktopDisplayFailure();
        HWND w = CreateWindowExA(0, testClass, "sixteen", WS_OVERLAPPED | WS_VISIBLE, hostX, hostY,
                                 hostW, hostH, nullptr, nullptr, nullptr, nullptr);
        Window xw = 0;
        ASSERT_TRUE(pumpUntil([&] { return (xw = findTopLevel(display, "sixteen")) != 0; }));
        // Each channel's top bits, where the visual's five, six and five bits sit.
        std::vector<uint32_t> expected = headlessPixels(w);
        for (uint32_t& p : expected)
            p = (((p >> 19) & 0x1Fu) << 11) | (((p >> 10) & 0x3Fu) << 5) | ((p >> 3) & 0x1Fu);
        expectServerShows(display, xw, expected);
    }
    DesktopReset();
    DesktopUseHeadlessDisplay();
    XCloseDisplay(display);

    XvfbServer eight(640, 480, 8);
    ASSERT_TRUE(eight.ok()) << eight.error();
    EXPECT_FALSE(DesktopUseX11Display(eight.name().c_str(), 0));
    const std::string why = DesktopDisplayFailure();
    EXPECT_NE(why.find("PseudoColor"), std::string::npos) << why;
    EXPECT_NE(why.find("depth 8"), std::string::npos) << why;
    UnregisterClassA(testClass, nullptr);
    DesktopReset();
}

TEST(X11DisplayOpen, UnknownDisplayIsRefusedAndTheDesktopStaysHeadless) {
    DesktopReset();
    EXPECT_FALSE(DesktopUseX11Display(":9999", 0));
    HWND w = DesktopCreateHostWindow(0, 0, 20, 20, "headless");
    DesktopPumpMessages();
    LONG width = 0, height = 0;
    EXPECT_GT(DesktopCaptureWindow(w, nullptr, 0, &width, &height), 0u);
    EXPECT_FALSE(DesktopDisplayUsesSharedMemory());
    DesktopReset();
}

}  // namespace
