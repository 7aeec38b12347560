// Waiting for the next message or a deadline, and ending on a signal, on the headless
// desktop: the wait wakes on scripted input, on a post from another thread and on a quit
// request made from a signal handler, and times out on its deadline; a quit request lets go
// of every button and key and posts WM_QUIT.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <thread>

#include "platform/Desktop.h"
#include "platform/Kernel.h"
#include "platform/User.h"

namespace {

constexpr int quitCode = 7;

void quitOnSignal(int) { DesktopSignalQuit(quitCode); }

class MessageWait : public ::testing::Test {
protected:
    void SetUp() override { DesktopReset(); }
    void TearDown() override { DesktopReset(); }

    static bool takeQuit(int* code) {
        MSG m{};
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            if (m.message == WM_QUIT) {
                *code = static_cast<int>(m.wParam);
                return true;
            }
        return false;
    }
};

// On the virtual clock the wait moves the clock: to its deadline when nothing comes, to the
// scripted click when one is due before it, and the click's message is then in the queue.
TEST_F(MessageWait, VirtualClockWaitEndsAtTheDeadlineOrAtTheScriptedClick) {
    HWND w = DesktopCreateHostWindow(0, 0, 100, 100, "wait");
    ASSERT_NE(w, nullptr);
    DesktopPumpMessages();
    DesktopSetClockMode(DESKTOP_CLOCK_VIRTUAL, 1000);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_EQ(GetTickCount(), 1050u);

    DesktopSetCursorPos(40, 30);
    POINT read{};
    GetCursorPos(&read);  // a move the thread has read does not end a wait
    DesktopScheduleKey(20, VK_LBUTTON, TRUE);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_ALLINPUT), WAIT_OBJECT_0);
    EXPECT_EQ(GetTickCount(), 1070u);
    MSG m{};
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
    EXPECT_EQ(m.lParam, MAKELPARAM(40, 30));

    // A message that came since the last look ends the wait at once; once the thread has
    // looked (a peek that leaves it there, or the wait itself), it is no longer new.
    PostMessageA(w, WM_USER, 0, 0);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 500, QS_POSTMESSAGE), WAIT_OBJECT_0);
    EXPECT_EQ(GetTickCount(), 1070u);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 30, QS_POSTMESSAGE), WAIT_TIMEOUT);
    PostMessageA(w, WM_USER + 1, 0, 0);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE));
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 30, QS_POSTMESSAGE), WAIT_TIMEOUT);
    EXPECT_EQ(GetTickCount(), 1130u);
    // A paint counts only when asked for.
    DesktopPumpMessages();
    InvalidateRect(w, nullptr, FALSE);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_POSTMESSAGE), WAIT_TIMEOUT);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_PAINT), WAIT_OBJECT_0);

    // A scripted move wakes a wait for moves at its moment, and only such a wait.
    DesktopScheduleCursorMove(15, 60, 70);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 200, QS_MOUSEMOVE), WAIT_OBJECT_0);
    EXPECT_EQ(GetTickCount(), 1155u);
    DesktopScheduleCursorMove(15, 61, 70);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 200, QS_KEY), WAIT_TIMEOUT);
    EXPECT_EQ(GetTickCount(), 1355u);
    // So does a scripted key (it posts no message) a wait for keys, going down and going up;
    // a button is no key, and a key that does not change is no input.
    const struct {
        DWORD after;
        int key;
        BOOL down;
        DWORD wakeMask;
        DWORD limit;
        DWORD result;
        DWORD tick;
    } keys[] = {
        {5, VK_SHIFT, TRUE, QS_MOUSEMOVE, 200, WAIT_TIMEOUT, 1555},
        {10, VK_SHIFT, FALSE, QS_KEY, 200, WAIT_OBJECT_0, 1565},
        {10, VK_SHIFT, TRUE, QS_KEY, 200, WAIT_OBJECT_0, 1575},
        {10, VK_SHIFT, TRUE, QS_KEY, 50, WAIT_TIMEOUT, 1625},
        {10, VK_RBUTTON, TRUE, QS_KEY, 50, WAIT_TIMEOUT, 1675},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.tick);
        DesktopScheduleKey(k.after, k.key, k.down);
        EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, k.limit, k.wakeMask), k.result);
        EXPECT_EQ(GetTickCount(), k.tick);
    }
    DesktopSetKeyState(VK_RBUTTON, FALSE);

    // A move or a key the thread has not seen ends such a wait at once, also one made before
    // the wait began (as a read of one device applies the display's input to all); one it has
    // read, or that a wait has ended for, does not.
    DesktopSetCursorPos(62, 70);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_MOUSEMOVE), WAIT_OBJECT_0);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_MOUSEMOVE), WAIT_TIMEOUT);
    DesktopSetCursorPos(63, 70);
    GetCursorPos(&read);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_MOUSEMOVE), WAIT_TIMEOUT);
    DesktopSetKeyState(VK_SHIFT, FALSE);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_KEY), WAIT_OBJECT_0);
    DesktopSetKeyState(VK_CONTROL, TRUE);
    GetAsyncKeyState(VK_CONTROL);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_KEY), WAIT_TIMEOUT);
    EXPECT_EQ(GetTickCount(), 1705u);
    DesktopSetKeyState(VK_CONTROL, FALSE);

    SetLastError(0);
    HANDLE none = nullptr;
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &none, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// On the real clock an endless wait wakes when another thread posts, well before any poll
// period would have passed, and a finite one returns on its deadline.
TEST_F(MessageWait, RealClockWaitWakesOnAPostFromAnotherThreadAndOnItsDeadline) {
    HWND w = DesktopCreateHostWindow(0, 0, 50, 50, "post");
    DesktopPumpMessages();
    using clock = std::chrono::steady_clock;
    auto start = clock::now();
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 40, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_GE(clock::now() - start, std::chrono::milliseconds(40));

    std::thread poster([w] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        PostMessageA(w, WM_USER + 1, 0, 0);
    });
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    poster.join();
    MSG m{};
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);
}

// A signal's handler asks the desktop to quit while a drag holds the button: the endless wait
// wakes, the button and the modifier read up, and WM_QUIT with the code is queued once.
TEST_F(MessageWait, AQuitFromASignalHandlerReleasesTheDevicesAndPostsQuit) {
    DesktopCreateHostWindow(0, 0, 50, 50, "signal");
    DesktopPumpMessages();
    struct sigaction action {};
    struct sigaction before {};
    action.sa_handler = quitOnSignal;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &before), 0);
    DesktopSetKeyState(VK_LBUTTON, TRUE);
    DesktopSetKeyState(VK_SHIFT, TRUE);
    EXPECT_NE(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);

    // The handler runs on the other thread, so only the request itself can wake this one.
    std::thread signaller([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        raise(SIGUSR1);
    });
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    signaller.join();
    sigaction(SIGUSR1, &before, nullptr);
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
    int code = 0;
    EXPECT_TRUE(takeQuit(&code));
    EXPECT_EQ(code, quitCode);
    EXPECT_FALSE(takeQuit(&code)) << "one request, one WM_QUIT";

    // A drag loop that only polls the devices sees the release of a later request too.
    DesktopSetKeyState(VK_LBUTTON, TRUE);
    DesktopSignalQuit(3);
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
    EXPECT_TRUE(takeQuit(&code));
    EXPECT_EQ(code, 3);
}

}  // namespace
