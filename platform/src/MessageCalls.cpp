// The message queue, sending and dispatching, and the button messages of the devices.
#include "DisplayBackend.h"
#include "InputState.h"
#include "MessageDelivery.h"
#include "MessageQueue.h"
#include "WindowTree.h"
#include "platform/Kernel.h"

namespace {
// Names no window, so the filter checks below let it through by name; PeekMessageA also makes no
// paint messages for it.
const HWND threadMessagesOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

// WM_NULL doubles as the answer "not a mouse button", which deliverPendingInput uses to tell
// buttons from keyboard keys.
UINT buttonMessage(int button, bool down) {
    switch (button) {
    case VK_LBUTTON: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case VK_RBUTTON: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case VK_MBUTTON: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default: return WM_NULL;
    }
}
// A key of the display goes to the focus window, else to the top-level window it was typed in.
void postKeyMessage(int virtualKey, bool down, HWND typedIn) {
    WindowTree& tree = WindowTree::instance();
    Window* w = tree.find(tree.focus);
    if (!w) w = tree.find(typedIn);
    if (!w) return;
    // Repeat count 1; a release also carries the previous-state and transition bits.
    const LPARAM flags = down ? 1 : static_cast<LPARAM>(0xC0000001u);
    // Posted, not delivered directly, so the key reaches its window when the message loop takes it
    // from the queue.
    PostMessageA(w->handle, down ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(virtualKey), flags);
}
}  // namespace

// Runs the window procedure at once on the calling thread. A result of 0 can also mean that the
// window is unknown or has no procedure.
LRESULT deliverMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = WindowTree::instance().find(hwnd);
    if (!w || !w->proc) return 0;
    return w->proc(hwnd, message, wParam, lParam);
}

// Posts to the window under the point, or to holder when there is none. Returns the window chosen,
// or null when nothing was posted.
HWND postButtonMessage(int button, bool down, POINT screen, WPARAM keyFlags, HWND holder) {
    const UINT message = buttonMessage(button, down);
    Window* w = WindowTree::instance().windowAt(screen);
    if (!w) w = WindowTree::instance().find(holder);
    if (!w || message == WM_NULL) return nullptr;
    const POINT o = WindowTree::screenOrigin(w);
    MSG m{};
    m.hwnd = w->handle;
    m.message = message;
    m.wParam = keyFlags;
    // The position is relative to the window: screen (130, 75) with origin (100, 50) gives (30,
    // 25). Each half keeps 16 bits, so a release 10 pixels left of the window is stored as 0xFFF6
    // and must be read back as signed.
    m.lParam = MAKELPARAM(screen.x - o.x, screen.y - o.y);
    m.time = GetTickCount();
    m.pt = screen;
    MessageQueue::instance().post(w->owner, m);
    return w->handle;
}

// Turns device input into state changes and messages, the display's events first and the scripted
// buttons after them. It uses the window tree, so it belongs on the user-interface thread.
void deliverPendingInput() {
    InputState& input = InputState::instance();
    DisplayBackend::InputEvent e;
    while (displayBackend().nextInput(&e)) {
        switch (e.kind) {
        case DisplayBackend::InputEvent::Kind::move: input.setCursor(e.to); break;
        case DisplayBackend::InputEvent::Kind::key:
            // The key state changes first, so that mouseKeyFlags below already includes a button
            // just pressed and no longer includes one just released.
            input.setKey(e.key, e.down);
            if (buttonMessage(e.key, e.down) != WM_NULL)
                // The display holds the pointer for the pressed window, so a release outside
                // every window still reaches it.
                postButtonMessage(e.key, e.down, input.cursor(), input.mouseKeyFlags(), e.window);
            else
                postKeyMessage(e.key, e.down, e.window);
            break;
        case DisplayBackend::InputEvent::Kind::expose:
            // An event for a window that is no longer in the tree is dropped.
            if (WindowTree::instance().find(e.window)) InvalidateRect(e.window, &e.area, FALSE);
            break;
        case DisplayBackend::InputEvent::Kind::close:
            if (WindowTree::instance().find(e.window)) PostMessageA(e.window, WM_CLOSE, 0, 0);
            break;
        }
    }
    // The list is handed over whole before posting starts. Posting reads the clock, which may fire
    // further buttons; those wait for the next call.
    for (const InputState::Event& fired : input.takeFiredButtons())
        postButtonMessage(fired.key, fired.down, fired.to, fired.keyFlags);
}

namespace {
// Adds all children of a parent before going deeper, so a pane always follows its parent's. The
// top window itself is not listed, and hidden windows are listed with their visible flag off.
void addPanes(const Window* parent, std::vector<DisplayBackend::Pane>* out) {
    for (const Window* c : parent->children)
        out->push_back(DisplayBackend::Pane{c->handle, parent->handle, c->rect, c->visible()});
    for (const Window* c : parent->children) addPanes(c, out);
}

void arrangeTop(Window* top) {
    DisplayBackend& backend = displayBackend();
    if (!backend.showsChildren()) return;
    std::vector<DisplayBackend::Pane> panes;
    addPanes(top, &panes);
    backend.arrange(top->handle, panes);
}
}  // namespace

void arrangeWindow(HWND hwnd) {
    if (Window* top = WindowTree::topLevelOf(WindowTree::instance().find(hwnd))) arrangeTop(top);
}

// Always presents the whole top-level window, whichever descendant is named. The panes are
// arranged first, so the backend knows the current layout when the surface arrives.
void presentWindow(HWND hwnd) {
    Window* top = WindowTree::topLevelOf(WindowTree::instance().find(hwnd));
    if (top && top->surface && WindowTree::shownOnScreen(top)) {
        arrangeTop(top);
        displayBackend().present(top->handle, *top->surface, WindowTree::screenRect(top));
    }
}

// Any thread; the queue takes its own lock.
PLATFORM_API BOOL WINAPI PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Without a window the message goes to the caller's own queue; with one, ownerOf replaces this
    // value. The owner comes from the queue and not from the window tree, because the tree belongs
    // to the user-interface thread and this call may come from another.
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

// User-interface thread; no lock.
PLATFORM_API LRESULT WINAPI SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // deliverMessage would return 0 here as well; the check is made so that the last error tells
    // an unknown window from a procedure that answered 0.
    if (!WindowTree::instance().find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return deliverMessage(hwnd, message, wParam, lParam);
}

// User-interface thread; no lock.
PLATFORM_API void WINAPI PostQuitMessage(int exitCode) {
    PostMessageA(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

// User-interface thread; the queue takes its own lock.
PLATFORM_API BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax,
                                      UINT removeFlags) {
    if (!msg) return FALSE;
    if (hwnd && hwnd != threadMessagesOnly && !WindowTree::instance().find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Runs before the queue is searched, so a click or key that has just arrived can be returned
    // by this same call.
    deliverPendingInput();
    const std::thread::id self = std::this_thread::get_id();
    if (MessageQueue::instance().take(self, hwnd, filterMin, filterMax,
                                      (removeFlags & PM_REMOVE) != 0, msg))
        return TRUE;
    // Paint messages are made up, last, from the update regions; they stay until validated.
    if (hwnd != threadMessagesOnly && MessageQueue::inRange(WM_PAINT, filterMin, filterMax)) {
        // removeFlags plays no part here: a loop that never validates its window gets WM_PAINT
        // again whenever the queue has nothing else for it.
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

// User-interface thread. Waits in real time for a post; a virtual clock does not move here.
PLATFORM_API BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    // Display input, scripted events and paint requests are noticed only inside PeekMessageA, so
    // the wait is cut into short slices; one unbroken wait for a post could sleep past them.
    constexpr int waitSliceMs = 10;
    // Errors return -1, which counts as true in a plain loop condition; callers need to test for a
    // result above 0.
    if (!msg) return -1;
    if (hwnd && hwnd != threadMessagesOnly && !WindowTree::instance().find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    while (!PeekMessageA(msg, hwnd, filterMin, filterMax, PM_REMOVE))
        MessageQueue::instance().waitForPost(std::this_thread::get_id(), waitSliceMs);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

// User-interface thread. Key-downs of letters, digits, space and return post WM_CHAR.
PLATFORM_API BOOL WINAPI TranslateMessage(const MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN) return FALSE;
    const WPARAM vk = msg->wParam;
    char c = 0;
    // Virtual key codes of letters equal their capitals: 65 gives 'A' with Shift down, otherwise
    // 65 - 65 + 97 = 97, 'a'. Shift is read now, not as it was when the key went down, and digits
    // ignore it.
    if (vk >= 'A' && vk <= 'Z')
        c = static_cast<char>(InputState::instance().keyDown(VK_SHIFT) ? vk : vk - 'A' + 'a');
    else if ((vk >= '0' && vk <= '9') || vk == VK_SPACE || vk == VK_RETURN)
        c = static_cast<char>(vk);
    if (!c) return FALSE;
    PostMessageA(msg->hwnd, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)),
                 msg->lParam);
    return TRUE;
}

// User-interface thread; no lock.
PLATFORM_API LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    // Messages without a window, such as WM_QUIT, have no procedure to run. One whose window has
    // gone since it was posted also ends as 0, in deliverMessage.
    if (!msg || !msg->hwnd) return 0;
    return deliverMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}
