// The message queue, sending and dispatching, and the button messages of the devices.
#include "DisplayBridge.h"
#include "InputState.h"
#include "MessageDelivery.h"
#include "MessageQueue.h"
#include "WindowTree.h"
#include "platform/Kernel.h"

namespace {
// The handle value -1 as a filter selects messages posted to the thread without a window;
// MessageQueue::take tests for the same value.
const HWND threadMessagesOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

UINT buttonMessage(int button, bool down) {
    switch (button) {
    case VK_LBUTTON: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case VK_RBUTTON: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case VK_MBUTTON: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default: return WM_NULL;
    }
}
}  // namespace

// Calls the procedure directly on the calling thread, bypassing the queue. The handle is looked up
// each time, so a message that outlived its window ends here with 0.
LRESULT deliverMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = WindowTree::instance().find(hwnd);
    if (!w || !w->proc) return 0;
    return w->proc(hwnd, message, wParam, lParam);
}

HWND postButtonMessage(int button, bool down, POINT screen, WPARAM keyFlags, HWND holder,
                       uint64_t* serial) {
    const UINT message = buttonMessage(button, down);
    Window* w = WindowTree::instance().windowAt(screen);
    Window* held = WindowTree::instance().find(holder);
    // The holder wins when the point hits nothing or hits a window under another top-level window.
    // Within the holder's own top-level window the window hit is kept, even if it is not the
    // holder. A null or dead holder leaves the hit as it was.
    if (!w || (held && WindowTree::topLevelOf(w) != WindowTree::topLevelOf(held))) w = held;
    if (!w || message == WM_NULL) return nullptr;
    const POINT o = WindowTree::screenOrigin(w);
    MSG m{};
    m.hwnd = w->handle;
    m.message = message;
    m.wParam = keyFlags;
    // A screen point (110, 70) over a window whose origin is (100, 50) gives client (10, 20). When
    // the holder replaced the hit, the point may lie outside it and the coordinates may be
    // negative; each is packed into 16 bits.
    m.lParam = MAKELPARAM(screen.x - o.x, screen.y - o.y);
    m.time = GetTickCount();
    m.pt = screen;
    const uint64_t posted = MessageQueue::instance().post(w->owner, m);
    if (serial) *serial = posted;
    return w->handle;
}

// [any; takes its own lock]
PLATFORM_API BOOL WINAPI PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null window posts to the caller's own queue. The owner comes from the locked MessageQueue,
    // not the window tree, because this may run on any thread and the tree belongs to the
    // user-interface thread.
    std::thread::id owner = std::this_thread::get_id();
    if (hwnd && !MessageQueue::instance().ownerOf(hwnd, &owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    m.pt = InputState::instance().cursor();
    MessageQueue::instance().post(owner, m);
    return TRUE;
}

// [ui; no lock]
PLATFORM_API LRESULT WINAPI SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!WindowTree::instance().find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return deliverMessage(hwnd, message, wParam, lParam);
}

// [ui; no lock]
PLATFORM_API void WINAPI PostQuitMessage(int exitCode) {
    // The exit code travels in wParam of a message without a window, queued behind earlier posts;
    // GetMessageA returns FALSE when it takes it.
    PostMessageA(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

// [ui; takes its own lock]
PLATFORM_API BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax,
                                      UINT removeFlags) {
    if (!msg) return FALSE;
    if (hwnd && hwnd != threadMessagesOnly && !WindowTree::instance().find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    noteQueueLook();
    // Must come before take, so that a message posted here can be found by this same call.
    deliverPendingInput();
    const std::thread::id self = std::this_thread::get_id();
    uint64_t serial = 0;
    if (MessageQueue::instance().take(self, hwnd, filterMin, filterMax,
                                      (removeFlags & PM_REMOVE) != 0, msg, &serial)) {
        // Only a removed message is reported; one merely peeked at stays queued and can be
        // returned again.
        if (removeFlags & PM_REMOVE) noteMessageTaken(serial);
        return TRUE;
    }
    // Paint messages are made up, last, from the update regions; they stay until validated.
    if (hwnd != threadMessagesOnly && MessageQueue::inRange(WM_PAINT, filterMin, filterMax)) {
        if (Window* w = WindowTree::instance().nextToPaint(self, hwnd)) {
            *msg = MSG{};
            msg->hwnd = w->handle;
            msg->message = WM_PAINT;
            msg->time = GetTickCount();
            msg->pt = InputState::instance().cursor();
            return TRUE;
        }
    }
    return FALSE;
}

// [ui] Waits in real time for a post; a virtual clock does not move here.
PLATFORM_API BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    // Errors give -1, which is not zero, so a loop that tests only for a true result would carry
    // on after one.
    if (!msg) return -1;
    if (hwnd && hwnd != threadMessagesOnly && !WindowTree::instance().find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    // Peeks first, so a message already queued is returned without waiting, and peeks again after
    // each wait because what ended it may not pass the filters.
    while (!PeekMessageA(msg, hwnd, filterMin, filterMax, PM_REMOVE))
        waitForMessages(INFINITE, QS_ALLINPUT, false);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

// [ui] The layer has no waitable objects, so only the queue is waited on.
PLATFORM_API DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE*, BOOL,
                                                    DWORD milliseconds, DWORD wakeMask) {
    if (count != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    return waitForMessages(milliseconds, wakeMask, true);
}

// [ui] Key-downs of letters, digits, space and return post WM_CHAR.
PLATFORM_API BOOL WINAPI TranslateMessage(const MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN) return FALSE;
    const WPARAM vk = msg->wParam;
    char c = 0;
    // Letter and digit key codes equal the ASCII capitals and digits: 'A' is 65, and without shift
    // 65 - 65 + 97 gives 'a'. Shift is read now, not as it was when the key message was posted,
    // and it does not affect digits.
    if (vk >= 'A' && vk <= 'Z')
        c = static_cast<char>(InputState::instance().keyDown(VK_SHIFT) ? vk : vk - 'A' + 'a');
    else if ((vk >= '0' && vk <= '9') || vk == VK_SPACE || vk == VK_RETURN)
        c = static_cast<char>(vk);
    if (!c) return FALSE;
    PostMessageA(msg->hwnd, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)),
                 msg->lParam);
    return TRUE;
}

// [ui; no lock]
PLATFORM_API LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    // Thread messages have no window to receive them, so they are dropped with 0.
    if (!msg || !msg->hwnd) return 0;
    return deliverMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}
