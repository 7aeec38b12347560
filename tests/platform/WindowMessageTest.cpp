// Window classes, the window tree, the message queue, painting and clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/Desktop.h"
#include "platform/Gdi.h"
#include "platform/Kernel.h"
#include "platform/Module.h"
#include "platform/User.h"

namespace {

// One message as loggingProc received it, whether it was sent directly or taken from the queue.
struct Logged {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Window procedures are plain functions with no access to the fixture, so the log and the two
// creation values are globals. SetUp clears the log and createAnswer; lastCreate keeps its value
// until the next WM_CREATE.
std::vector<Logged> messageLog;
// Answer of WM_CREATE, so a test can refuse creation.
LRESULT createAnswer = 0;
// The record is copied because WM_CREATE only lends a pointer to it. Its string members are copied
// as pointers, so they should not be read after creation.
CREATESTRUCTA lastCreate{};

// Messages are logged before they are handled, so the log keeps the order of arrival even when
// handling one sends another. WM_CREATE is answered here and does not reach DefWindowProcA.
LRESULT CALLBACK loggingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    messageLog.push_back({hwnd, message, wParam, lParam});
    if (message == WM_CREATE) {
        lastCreate = *reinterpret_cast<const CREATESTRUCTA*>(lParam);
        return createAnswer;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Its address differs from that of loggingProc, which lets a test tell from the window procedure
// which class a window was made from.
LRESULT CALLBACK otherProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The function passes its own address, which lies inside the module being asked for.
HINSTANCE thisModule() {
    return PlatformModuleFromAddress(reinterpret_cast<const void*>(&thisModule));
}
// A module handle that is not this one, standing for another plug-in.
HINSTANCE otherModule() { return reinterpret_cast<HINSTANCE>(0x5000000); }

constexpr char className[] = "TestWindowClass";

// Each test starts with a 300 by 200 host at (100,50) on the screen and a class local to this
// module. The host does not use loggingProc, so the log holds only messages of windows made from
// the test class. Tests usually pump once after creating children, to get the first paints out of
// the way.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        DesktopReset();
        messageLog.clear();
        createAnswer = 0;
        WNDCLASSA wc{};
        wc.lpfnWndProc = loggingProc;
        wc.hInstance = thisModule();
        // With a class brush the default procedure can erase the background itself, which the test
        // of BeginPaint depends on.
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.lpszClassName = className;
        ASSERT_NE(RegisterClassA(&wc), 0);
        host = DesktopCreateHostWindow(100, 50, 300, 200, "host");
        ASSERT_NE(host, nullptr);
    }
    void TearDown() override {
        DesktopReset();
        // The result is ignored, since a test may already have unregistered the class.
        UnregisterClassA(className, thisModule());
    }
    // WS_CHILD is added in every case, so passing 0 as the extra style gives a hidden child.
    HWND child(HWND parent, int x, int y, int w, int h, DWORD extraStyle = WS_VISIBLE) {
        return CreateWindowExA(0, className, "child", WS_CHILD | extraStyle, x, y, w, h, parent,
                               nullptr, thisModule(), nullptr);
    }
    std::vector<UINT> messagesOf(HWND hwnd) const {
        std::vector<UINT> out;
        for (const Logged& l : messageLog)
            if (l.hwnd == hwnd) out.push_back(l.message);
        return out;
    }
    HWND host = nullptr;
};

// ---- Classes --------------------------------------------------------------------------------

TEST_F(WindowTest, SecondRegistrationOfANameFailsAndKeepsTheFirstClass) {
    WNDCLASSA again{};
    again.lpfnWndProc = otherProc;
    again.hInstance = thisModule();
    again.lpszClassName = "testwindowCLASS";  // names ignore case
    EXPECT_EQ(RegisterClassA(&again), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));

    HWND w = child(host, 0, 0, 10, 10);
    ASSERT_NE(w, nullptr);
    // The window procedure is still that of the first registration, so the refused one changed
    // nothing.
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&loggingProc));
}

TEST_F(WindowTest, GlobalClassIsFoundByEveryModuleAndLocalClassOnlyByItsOwn) {
    WNDCLASSA global{};
    global.style = CS_GLOBALCLASS;
    global.lpfnWndProc = otherProc;
    global.hInstance = otherModule();
    global.lpszClassName = "SharedFrameClass";
    ASSERT_NE(RegisterClassA(&global), 0);

    // The global class of the other module serves this module; the local class does not
    // serve the other module.
    HWND fromGlobal = CreateWindowExA(0, "SharedFrameClass", "", WS_CHILD, 0, 0, 5, 5, host,
                                      nullptr, thisModule(), nullptr);
    EXPECT_NE(fromGlobal, nullptr);
    EXPECT_EQ(CreateWindowExA(0, className, "", WS_CHILD, 0, 0, 5, 5, host, nullptr, otherModule(),
                              nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));

    // A global name is taken for every module, and only its own module may unregister it.
    WNDCLASSA clash = global;
    clash.style = 0;
    clash.hInstance = thisModule();
    EXPECT_EQ(RegisterClassA(&clash), 0);
    // The window has to go first, because a class in use cannot be unregistered. Otherwise the
    // refusal on the next line would not show that the wrong module is the reason.
    DestroyWindow(fromGlobal);
    EXPECT_FALSE(UnregisterClassA("SharedFrameClass", thisModule()));
    // Removing the class here also keeps it from staying registered for the tests that follow.
    EXPECT_TRUE(UnregisterClassA("SharedFrameClass", otherModule()));
}

TEST_F(WindowTest, ClassCannotBeUnregisteredWhileItHasWindows) {
    HWND w = child(host, 0, 0, 10, 10);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(UnregisterClassA(className, thisModule()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClassA(className, thisModule()));
    // The second attempt fails because the class is already gone.
    EXPECT_FALSE(UnregisterClassA(className, thisModule()));
}

// ---- Creation and destruction ---------------------------------------------------------------

TEST_F(WindowTest, CreationSendsNcCreateThenCreateWithTheCreationRecord) {
    // Only the address matters: it must arrive unchanged in lpCreateParams.
    int marker = 0;
    HWND w = CreateWindowExA(0, className, "Window", WS_CHILD | WS_VISIBLE, 7, 9, 479, 292, host,
                             nullptr, thisModule(), &marker);
    ASSERT_NE(w, nullptr);
    // A lower bound is enough, as further messages may follow the two checked here.
    ASSERT_GE(messageLog.size(), 2u);
    EXPECT_EQ(messageLog[0].message, WM_NCCREATE);
    EXPECT_EQ(messageLog[1].message, WM_CREATE);
    EXPECT_EQ(lastCreate.lpCreateParams, &marker);
    EXPECT_EQ(lastCreate.hwndParent, host);
    EXPECT_EQ(lastCreate.x, 7);
    EXPECT_EQ(lastCreate.y, 9);
    EXPECT_EQ(lastCreate.cx, 479);
    EXPECT_EQ(lastCreate.cy, 292);
    EXPECT_EQ(static_cast<DWORD>(lastCreate.style), WS_CHILD | WS_VISIBLE);
    char title[16];
    // The returned length leaves out the terminator, so "Window" gives 6.
    EXPECT_EQ(GetWindowTextA(w, title, sizeof title), 6);
    EXPECT_STREQ(title, "Window");
    EXPECT_EQ(GetParent(w), host);
    EXPECT_TRUE(IsWindowVisible(w));
    RECT r;
    ASSERT_TRUE(GetClientRect(w, &r));
    // The window has no border or caption, so its client area is the full 479 by 292.
    EXPECT_EQ(r.right, 479);
    EXPECT_EQ(r.bottom, 292);
}

TEST_F(WindowTest, RefusedCreationAndChildWithoutParentGiveNoWindow) {
    // An answer of -1 to WM_CREATE makes the creation fail.
    createAnswer = -1;
    HWND refused = child(host, 0, 0, 10, 10);
    EXPECT_EQ(refused, nullptr);
    // The refused window was torn down with the usual messages and is gone.
    ASSERT_FALSE(messageLog.empty());
    // CreateWindowExA returned null, so the log is the only place to learn the handle the window
    // had for a while.
    const HWND made = messageLog[0].hwnd;
    EXPECT_EQ(messagesOf(made),
              (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(made));

    createAnswer = 0;
    EXPECT_EQ(child(nullptr, 0, 0, 10, 10), nullptr);
    // A host window too large to hold pixels for is refused, not attempted.
    EXPECT_EQ(DesktopCreateHostWindow(0, 0, 1 << 20, 1 << 20, "huge"), nullptr);
    // Growing an existing host is refused in the same way, even at a height of only 10.
    EXPECT_FALSE(MoveWindow(host, 0, 0, 1 << 20, 10, TRUE));
    // The parent value is not the handle of any window, so the creation fails.
    EXPECT_EQ(CreateWindowExA(0, className, "", WS_CHILD, 0, 0, 1, 1,
                              reinterpret_cast<HWND>(0x1234), nullptr, thisModule(), nullptr),
              nullptr);
}

TEST_F(WindowTest, DestroySendsDestroyParentFirstThenNcDestroyChildrenFirst) {
    HWND a = child(host, 0, 0, 100, 100);
    HWND a1 = child(a, 0, 0, 10, 10);
    HWND a2 = child(a, 20, 0, 10, 10);
    HWND b = child(host, 150, 0, 10, 10);
    messageLog.clear();

    // Children still exist while their parent handles WM_DESTROY.
    bool childAliveAtParentDestroy = false;
    // A lambda that captures cannot become a window procedure, so it reaches these two values
    // through statics. They are assigned apart from their declarations, so a repeated run does not
    // keep pointers from the run before.
    static HWND watched;
    watched = a1;
    static bool* seen;
    seen = &childAliveAtParentDestroy;
    // The plus sign turns the lambda into a plain function pointer. It passes each message on to
    // loggingProc, so the log stays complete for this window too.
    SetWindowLongPtrA(
        a, GWLP_WNDPROC,
        reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_DESTROY) *seen = IsWindow(watched) != FALSE;
            return loggingProc(h, m, wp, lp);
        }));

    ASSERT_TRUE(DestroyWindow(a));
    std::vector<std::pair<HWND, UINT>> order;
    for (const Logged& l : messageLog)
        if (l.message == WM_DESTROY || l.message == WM_NCDESTROY)
            order.emplace_back(l.hwnd, l.message);
    // Three windows, a, a1 and a2, receive two messages each.
    ASSERT_EQ(order.size(), 6u);
    EXPECT_EQ(order[0], std::make_pair(a, WM_DESTROY));
    // Only the kind of message is checked for the two children, so the order between siblings is
    // left open.
    EXPECT_EQ(order[1].second, static_cast<UINT>(WM_DESTROY));
    EXPECT_EQ(order[2].second, static_cast<UINT>(WM_DESTROY));
    EXPECT_EQ(order[5], std::make_pair(a, WM_NCDESTROY));
    EXPECT_TRUE(childAliveAtParentDestroy);
    for (HWND gone : {a, a1, a2}) EXPECT_FALSE(IsWindow(gone));
    EXPECT_TRUE(IsWindow(b));
    EXPECT_FALSE(DestroyWindow(a));  // a stale handle is refused, not followed
    // The log was cleared after b was created, so an empty list shows that destroying its sibling
    // sent it nothing.
    EXPECT_TRUE(messagesOf(b).empty());
}

// ---- Geometry and window longs ---------------------------------------------------------------

TEST_F(WindowTest, NestedChildRectanglesAreInScreenCoordinates) {
    HWND c = child(host, 20, 30, 100, 80);
    HWND g = child(c, 5, 6, 10, 10);
    RECT r;
    ASSERT_TRUE(GetWindowRect(g, &r));
    // The offsets add up from the host's screen position: g starts at (125, 86).
    EXPECT_EQ(r.left, 100 + 20 + 5);
    EXPECT_EQ(r.top, 50 + 30 + 6);
    EXPECT_EQ(r.right, r.left + 10);
    EXPECT_EQ(r.bottom, r.top + 10);
    POINT p{1, 2};
    ASSERT_TRUE(ClientToScreen(g, &p));
    // Client point (1,2) of g plus its origin (125,86) gives (126,88). Taking away c's origin at
    // (120,80) then gives (6,8).
    EXPECT_EQ(p.x, 126);
    EXPECT_EQ(p.y, 88);
    ASSERT_TRUE(ScreenToClient(c, &p));
    EXPECT_EQ(p.x, 6);
    EXPECT_EQ(p.y, 8);
}

TEST_F(WindowTest, UserDataKeepsAWholePointer) {
    HWND w = child(host, 0, 0, 10, 10);
    int object = 0;
    // The call returns the previous value, which is 0 for a new window.
    EXPECT_EQ(SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&object)), 0);
    EXPECT_EQ(reinterpret_cast<int*>(GetWindowLongPtrA(w, GWLP_USERDATA)), &object);
    EXPECT_EQ(GetWindowLongPtrA(host, GWLP_USERDATA), 0);  // per window
    // The narrower call shares the same slot and must clear all of it. Were only the low half
    // written, the upper half of a 64-bit pointer would remain.
    SetWindowLongA(w, GWL_USERDATA, 0);
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_USERDATA), 0);
    // An unknown handle reads as 0, the same as an unset value.
    EXPECT_EQ(GetWindowLongA(reinterpret_cast<HWND>(0x999), GWL_USERDATA), 0);
}

// ---- Queue and paint ----------------------------------------------------------------------------

TEST_F(WindowTest, PaintComesOnlyFromANonEmptyUpdateRegionAndAfterPostedMessages) {
    HWND w = child(host, 10, 10, 100, 50);
    DesktopPumpMessages();
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));  // the first paints validated

    // Left and right are equal, so the rectangle is empty despite its height of 10. It must add
    // nothing, even with the erase flag set.
    const RECT empty{30, 30, 30, 40};
    InvalidateRect(w, &empty, TRUE);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE));
    // Without a rectangle to fill, the call only tells whether there is anything to update.
    EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));

    const RECT part{5, 6, 20, 30};
    // The area is invalidated before the message is posted, and the posted message still comes out
    // first.
    InvalidateRect(w, &part, FALSE);
    PostMessageA(w, WM_USER + 1, 0, 0);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);
    // A paint message is not taken away by PM_REMOVE; only validation ends it.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, WM_PAINT);
        EXPECT_EQ(m.hwnd, w);
    }
    messageLog.clear();
    PAINTSTRUCT ps;
    ASSERT_NE(BeginPaint(w, &ps), nullptr);
    EXPECT_EQ(ps.rcPaint.left, 5);
    EXPECT_EQ(ps.rcPaint.top, 6);
    EXPECT_EQ(ps.rcPaint.right, 20);
    EXPECT_EQ(ps.rcPaint.bottom, 30);
    EXPECT_TRUE(messagesOf(w).empty());  // no erase was asked
    EndPaint(w, &ps);
    // BeginPaint validated the region, so no further paint message is produced.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(WindowTest, BeginPaintErasesWhenAskedAndUpdateRegionsGrow) {
    HWND w = child(host, 0, 0, 100, 100);
    DesktopPumpMessages();
    const RECT a{10, 10, 20, 20}, b{50, 60, 70, 80};
    // Only the second call asks for an erase, yet the request holds for the whole region at the
    // next BeginPaint. The update rectangle is the box around both parts, (10,10) to (70,80).
    InvalidateRect(w, &a, FALSE);
    InvalidateRect(w, &b, TRUE);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
    EXPECT_EQ(u.left, 10);
    EXPECT_EQ(u.top, 10);
    EXPECT_EQ(u.right, 70);
    EXPECT_EQ(u.bottom, 80);

    messageLog.clear();
    PAINTSTRUCT ps;
    BeginPaint(w, &ps);
    // The erase message is sent from within BeginPaint, so it is logged without pumping the queue.
    EXPECT_EQ(messagesOf(w), std::vector<UINT>{WM_ERASEBKGND});
    EXPECT_FALSE(ps.fErase);  // the class brush erased it
    EndPaint(w, &ps);

    // A partial validation that covers a whole band cuts the region back.
    InvalidateRect(w, nullptr, FALSE);
    const RECT topHalf{0, 0, 100, 50};
    // Removing (0,0)-(100,50) leaves the lower half, so the top of the update area moves from 0 to
    // 50.
    ValidateRect(w, &topHalf);
    ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
    EXPECT_EQ(u.top, 50);
    EXPECT_EQ(u.bottom, 100);
    ValidateRect(w, nullptr);
    EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
}

TEST_F(WindowTest, HiddenWindowsGetNoPaintAndShowingInvalidates) {
    HWND w = child(host, 0, 0, 50, 50, 0);
    DesktopPumpMessages();
    InvalidateRect(w, nullptr, TRUE);
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, w, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    // This empties the region while the window is hidden, so the paint found after showing it can
    // only come from ShowWindow.
    ValidateRect(w, nullptr);
    // The return value is the earlier visibility and not success: FALSE here because the window
    // was hidden, TRUE below because it was shown.
    EXPECT_FALSE(ShowWindow(w, SW_SHOW));
    ASSERT_TRUE(PeekMessageA(&m, w, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    EXPECT_TRUE(ShowWindow(w, SW_HIDE));
}

TEST_F(WindowTest, PeekFiltersByWindowAndMessageRange) {
    HWND w1 = child(host, 0, 0, 10, 10);
    HWND w2 = child(host, 20, 0, 10, 10);
    DesktopPumpMessages();
    // A null window accepts every window, and a range of 0 to 0 accepts every message.
    struct Case {
        HWND filter;
        UINT min, max;
        UINT expected;  // WM_NULL: none
        HWND expectedWindow;
    };
    const Case cases[] = {
        {nullptr, 0, 0, WM_USER + 1, w1},  // everything: queue order
        {w2, 0, 0, WM_USER + 2, w2},       // only that window
        {nullptr, WM_USER + 2, WM_USER + 3, WM_USER + 2, w2},
        {w1, WM_USER + 2, WM_USER + 3, WM_USER + 3, w1},
        {w1, WM_USER + 4, WM_USER + 9, WM_NULL, nullptr},
        {nullptr, WM_PAINT, WM_PAINT, WM_NULL, nullptr},  // no update region anywhere
    };
    PostMessageA(w1, WM_USER + 1, 0, 0);
    PostMessageA(w2, WM_USER + 2, 0, 0);
    PostMessageA(w1, WM_USER + 3, 0, 0);
    for (const Case& c : cases) {
        MSG m{};
        // Messages are only looked at here, so all cases run against the same three queued ones.
        const BOOL found = PeekMessageA(&m, c.filter, c.min, c.max, PM_NOREMOVE);
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(found != FALSE, c.expected != WM_NULL);
        if (found) {
            EXPECT_EQ(m.message, c.expected);
            EXPECT_EQ(m.hwnd, c.expectedWindow);
        }
    }
    // Removal takes exactly the message found.
    MSG m;
    // Taking the middle message out first shows that the filter does not disturb the others, which
    // then come out in their posted order.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 3);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    // Messages for a destroyed window are dropped with it.
    PostMessageA(w1, WM_USER + 5, 0, 0);
    // The message is still queued when its window goes, and the pump that follows must not deliver
    // it.
    DestroyWindow(w1);
    DesktopPumpMessages();
    EXPECT_TRUE(std::none_of(messageLog.begin(), messageLog.end(),
                             [](const Logged& l) { return l.message == WM_USER + 5; }));
}

TEST_F(WindowTest, PostFromAnotherThreadLandsInTheOwnersQueue) {
    HWND w = child(host, 0, 0, 10, 10);
    DesktopPumpMessages();
    // Joining at once guarantees that the message was posted before the queue is read. It has to
    // land in the queue of the thread that made the window and not in that of the posting thread.
    std::thread([w] { PostMessageA(w, WM_USER + 7, 1, 2); }).join();
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 7);
    EXPECT_EQ(m.hwnd, w);
}

TEST_F(WindowTest, GetMessageWaitsForAPostAndEndsAtQuit) {
    HWND w = child(host, 0, 0, 10, 10);
    DesktopPumpMessages();
    std::thread poster([w] {
        // The delay makes it likely that GetMessageA is already waiting when the message arrives.
        // If the post comes first, the test still passes.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PostMessageA(w, WM_USER + 9, 0, 0);
    });
    MSG m;
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
    EXPECT_EQ(m.message, WM_USER + 9);
    poster.join();
    PostQuitMessage(3);
    // FALSE stands for quit, and the exit code travels in wParam.
    EXPECT_EQ(GetMessageA(&m, nullptr, WM_USER, WM_USER), FALSE);  // quit passes any filter
    EXPECT_EQ(m.wParam, 3u);
    // An invalid window gives -1 and not FALSE, so a loop that only tests for non-zero would keep
    // running on this error.
    EXPECT_EQ(GetMessageA(&m, reinterpret_cast<HWND>(0x4321), 0, 0), -1);
}

// ---- Clicks --------------------------------------------------------------------------------------

TEST_F(WindowTest, ClicksReachTheDeepestVisibleWindowWithClientCoordinates) {
    // host at (100, 50); c at (20, 30) in it, g at (10, 10) in c; hidden h covers g's left.
    HWND c = child(host, 20, 30, 100, 80);
    HWND g = child(c, 10, 10, 20, 20);
    // On the screen c starts at (120,80), so this hidden window spans (120,80) to (135,120) and
    // overlaps the left five columns of g, where the first click lands.
    child(c, 0, 0, 15, 40, 0);
    DesktopPumpMessages();
    struct Case {
        LONG x, y;
        int button;
        HWND expected;
        UINT down;
        LONG cx, cy;
    };
    // The expected client coordinates are the screen point minus the window's origin. With g at
    // (130,90), the point (149,109) gives (19,19). The point (150,110) lies outside g, so it is
    // measured from c at (120,80) and gives (30,30).
    const Case cases[] = {
        {130, 90, VK_LBUTTON, g, WM_LBUTTONDOWN, 0, 0},     // g's top-left pixel
        {149, 109, VK_RBUTTON, g, WM_RBUTTONDOWN, 19, 19},  // g's last pixel
        {150, 110, VK_MBUTTON, c, WM_MBUTTONDOWN, 30, 30},  // just past g: its parent
        {105, 55, VK_LBUTTON, host, WM_LBUTTONDOWN, 5, 5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.x);
        messageLog.clear();
        // The call names the window hit, but the messages reach its procedure only when the queue
        // is pumped.
        EXPECT_EQ(DesktopClick(k.x, k.y, k.button), k.expected);
        DesktopPumpMessages();
        std::vector<Logged> buttons;
        // The range keeps button messages and leaves out others, such as mouse moves, that may be
        // delivered as well.
        for (const Logged& l : messageLog)
            if (l.message >= WM_LBUTTONDOWN && l.message <= WM_MBUTTONDBLCLK) buttons.push_back(l);
        if (k.expected == host) continue;  // the host's procedure is not the logging one
        ASSERT_EQ(buttons.size(), 2u);
        EXPECT_EQ(buttons[0].hwnd, k.expected);
        EXPECT_EQ(buttons[0].message, k.down);
        EXPECT_EQ(buttons[1].message, k.down + 1);  // the matching up
        EXPECT_EQ(GET_X_LPARAM(buttons[0].lParam), k.cx);
        EXPECT_EQ(GET_Y_LPARAM(buttons[0].lParam), k.cy);
    }
    EXPECT_EQ(DesktopClick(5, 5, VK_LBUTTON), nullptr);  // bare desktop
}

TEST_F(WindowTest, ButtonMessagesCarryTheKeyFlags) {
    HWND w = child(host, 0, 0, 50, 50);
    DesktopPumpMessages();
    DesktopSetKeyState(VK_SHIFT, TRUE);
    // This is (10,10) in the client area of w.
    DesktopSetCursorPos(110, 60);
    DesktopPressButton(VK_LBUTTON);
    DesktopPressButton(VK_RBUTTON);
    DesktopReleaseButton(VK_LBUTTON);
    // The three events are queued and not yet delivered, so clearing the log here loses none of
    // them.
    messageLog.clear();
    DesktopPumpMessages();
    std::vector<WPARAM> flags;
    for (const Logged& l : messageLog)
        if (l.hwnd == w && l.message >= WM_LBUTTONDOWN && l.message <= WM_MBUTTONDBLCLK)
            flags.push_back(l.wParam);
    // Each message carries the state right after its own event, so the release of the left button
    // no longer has MK_LBUTTON. All three are delivered after the last event; flags read at
    // delivery would be the same in each.
    EXPECT_EQ(flags, (std::vector<WPARAM>{MK_LBUTTON | MK_SHIFT, MK_LBUTTON | MK_RBUTTON | MK_SHIFT,
                                          MK_RBUTTON | MK_SHIFT}));
    // The high bit tells whether the key is down now. The right button was never released.
    EXPECT_TRUE(GetAsyncKeyState(VK_RBUTTON) & 0x8000);
    EXPECT_FALSE(GetAsyncKeyState(VK_LBUTTON) & 0x8000);
}

TEST_F(WindowTest, WheelGoesToTheFocusWindowElseTheOneUnderTheCursor) {
    HWND a = child(host, 0, 0, 50, 50);
    HWND b = child(host, 100, 0, 50, 50);
    DesktopPumpMessages();
    // With the host at (100,50), b covers the screen from (200,50) to (250,100).
    DesktopSetCursorPos(210, 60);  // over b
    EXPECT_EQ(DesktopWheel(-WHEEL_DELTA), b);
    SetFocus(a);
    // The cursor is still over b, so the focus alone moves the wheel to a.
    EXPECT_EQ(DesktopWheel(2 * WHEEL_DELTA), a);
    messageLog.clear();
    DesktopPumpMessages();
    std::vector<Logged> wheels;
    for (const Logged& l : messageLog)
        if (l.message == WM_MOUSEWHEEL) wheels.push_back(l);
    ASSERT_EQ(wheels.size(), 2u);
    EXPECT_EQ(wheels[0].hwnd, b);
    // The delta is a signed value in the high word of wParam, so a negative turn must come back
    // negative.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].wParam), -WHEEL_DELTA);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[1].wParam), 2 * WHEEL_DELTA);
    EXPECT_EQ(GET_X_LPARAM(wheels[1].lParam), 210);  // screen coordinates
    DestroyWindow(a);
    // Destroying the window with the focus leaves no window focused, so no stale handle remains to
    // receive the wheel.
    EXPECT_EQ(GetFocus(), nullptr);
}

}  // namespace
