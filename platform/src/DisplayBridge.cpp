// The seam between the portable layer and the display backend, in one place: which backend
// is in use, what the desktop hands it (surfaces, families, withdrawals) and what it takes
// from it (input, turned into the devices' state and messages).
#include "DisplayBridge.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "DisplayInput.h"
#include "HeadlessDisplay.h"
#include "InputState.h"
#include "MessageDelivery.h"
#include "MessageQueue.h"
#include "Wakeup.h"
#include "WindowTree.h"
#include "X11Display.h"
#include "platform/Desktop.h"
#include "platform/Kernel.h"

namespace {
// Read by device polls on any thread.
std::atomic<DisplayBackend*> installed{nullptr};

DisplayBackend& displayBackend() {
    static HeadlessDisplay* headless = new HeadlessDisplay;  // lives as long as the process
    DisplayBackend* b = installed.load();
    return b ? *b : *headless;
}

// The display the desktop shows on, when it is not the headless one.
std::unique_ptr<X11Display>& x11Display() {
    static std::unique_ptr<X11Display>* display =
        new std::unique_ptr<X11Display>;  // never torn down at exit
    return *display;
}

// Why the last display asked for could not be used.
std::string& displayFailure() {
    static std::string* failure = new std::string;  // never torn down at exit
    return *failure;
}

// Every shown top-level window leaves the display in use (it stays on the desktop).
void withdrawAll() {
    for (Window* w : WindowTree::instance().topLevels()) displayBackend().withdraw(w->handle);
}

bool isButton(int key) { return key == VK_LBUTTON || key == VK_RBUTTON || key == VK_MBUTTON; }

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

// ---- What the desktop hands the backend -------------------------------------------------------

void arrangeWindow(HWND hwnd) {
    if (Window* top = WindowTree::topLevelOf(WindowTree::instance().find(hwnd))) arrangeTop(top);
}

void presentWindow(HWND hwnd) {
    Window* top = WindowTree::topLevelOf(WindowTree::instance().find(hwnd));
    if (top && top->surface && WindowTree::shownOnScreen(top)) {
        arrangeTop(top);
        displayBackend().present(top->handle, *top->surface, WindowTree::screenRect(top));
    }
}

void withdrawWindow(HWND hwnd) { displayBackend().withdraw(hwnd); }

// ---- What the desktop takes from it -----------------------------------------------------------

namespace {
// The display's input on its way into the devices, with what holds it back; the lock also
// orders the polls of several threads.
std::recursive_mutex inputLock;
DisplayInput& displayInput() {
    static DisplayInput* input = new DisplayInput;  // lives as long as the process
    return *input;
}

// The cursor and the count of key changes as the thread last saw them: read, or at the end of
// its last wait. A fresh start of the desktop forgets what every thread saw.
struct DevicesSeen {
    unsigned start = 0;
    std::optional<POINT> cursor;
    std::optional<unsigned long> keys;
};
std::atomic<unsigned> freshStarts{0};
DevicesSeen& devicesSeen() {
    thread_local DevicesSeen seen;
    if (seen.start != freshStarts.load()) seen = DevicesSeen{freshStarts.load(), {}, {}};
    return seen;
}

// A lost display is noticed once per display: its buttons and keys are let go.
std::atomic<bool> lossHandled{false};

// Quit requests, counted so that each is served once: the devices let go at the first look
// at them after it, WM_QUIT posted at the first look at a queue.
std::atomic<unsigned> quitRequests{0};
std::atomic<int> quitCode{0};
std::atomic<unsigned> quitReleased{0};
std::atomic<unsigned> quitPosted{0};

// Lets go of every button and key, and of the display's input not yet applied, so that any
// drag or modal loop reading the devices ends.
void releaseDevices() {
    std::lock_guard lock(inputLock);
    displayInput().clear();
    InputState::instance().releaseAll();
}

void serveLossAndQuit() {
    const unsigned asked = quitRequests.load();
    if (quitReleased.exchange(asked) != asked) releaseDevices();
    if (displayBackend().lost() && !lossHandled.exchange(true)) releaseDevices();
}

// A message of the display's input, posted as PostMessageA would; its serial.
uint64_t postInput(Window* w, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m{};
    m.hwnd = w->handle;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    m.pt = InputState::instance().cursor();
    return MessageQueue::instance().post(w->owner, m);
}

// A key of the display goes to the focus window, else to the top-level window it was typed
// in; 0 when neither is there.
uint64_t postKeyMessage(int virtualKey, bool down, HWND typedIn) {
    WindowTree& tree = WindowTree::instance();
    Window* w = tree.find(tree.focus);
    if (!w) w = tree.find(typedIn);
    if (!w) return 0;
    // Repeat count 1; a release also carries the previous-state and transition bits.
    const LPARAM flags = down ? 1 : static_cast<LPARAM>(0xC0000001u);
    return postInput(w, down ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(virtualKey), flags);
}

// The wheel turns for the window under the cursor, else (the cursor over no window of the
// same top-level one) for the one it was turned in.
void postWheel(const DisplayBackend::InputEvent& e) {
    WindowTree& tree = WindowTree::instance();
    Window* w = tree.windowAt(e.to);
    Window* in = tree.find(e.window);
    if (!w || (in && WindowTree::topLevelOf(w) != WindowTree::topLevelOf(in))) w = in;
    if (!w) return;
    const WPARAM flags = InputState::instance().mouseKeyFlags();
    postInput(w, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(flags, e.delta))),
              MAKELPARAM(e.to.x, e.to.y));
}

// Applies one event; the serial of the message it posted, 0 for none.
uint64_t apply(const DisplayBackend::InputEvent& e) {
    using Kind = DisplayBackend::InputEvent::Kind;
    InputState& input = InputState::instance();
    switch (e.kind) {
    case Kind::move: input.setCursor(e.to); return 0;
    case Kind::key: {
        input.setKey(e.key, e.down);
        if (e.silent) return 0;
        uint64_t serial = 0;
        if (isButton(e.key))
            // The display holds the pointer for the pressed window, so a release outside
            // every window still reaches it.
            postButtonMessage(e.key, e.down, input.cursor(), input.mouseKeyFlags(), e.window,
                              &serial);
        else
            serial = postKeyMessage(e.key, e.down, e.window);
        return serial;
    }
    case Kind::wheel: postWheel(e); return 0;
    case Kind::expose:
        if (WindowTree::instance().find(e.window)) InvalidateRect(e.window, &e.area, FALSE);
        return 0;
    case Kind::close:
        if (WindowTree::instance().find(e.window)) PostMessageA(e.window, WM_CLOSE, 0, 0);
        return 0;
    }
    return 0;
}

// Reads what the display has reported and applies it in order as far as the holding rule
// lets it. Only a window's own thread turns its events into messages (the window tree is
// that thread's); another thread's poll stops there, and only moves the cursor before.
void takeDisplayInput() {
    serveLossAndQuit();
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard lock(inputLock);
    DisplayInput& pending = displayInput();
    DisplayBackend::InputEvent e;
    while (displayBackend().nextInput(&e)) pending.add(e);
    while (pending.next(&e)) {
        using Kind = DisplayBackend::InputEvent::Kind;
        std::thread::id owner = self;
        const bool known = e.window && MessageQueue::instance().ownerOf(e.window, &owner);
        if (e.kind != Kind::move && known && owner != self) return;
        pending.pop();
        if (e.kind != Kind::move && !known) {
            // The window went meanwhile: a key still changes state, nothing else is left.
            if (e.kind == Kind::key) InputState::instance().setKey(e.key, e.down);
            continue;
        }
        if (const uint64_t serial = apply(e)) pending.hold(serial, owner);
    }
}
}  // namespace

void deliverPendingInput() {
    takeDisplayInput();
    for (const InputState::Event& fired : InputState::instance().takeFiredButtons())
        postButtonMessage(fired.key, fired.down, fired.to, fired.keyFlags);
}

void refreshInputDevices() { takeDisplayInput(); }

void forgetDisplayInput() {
    freshStarts.fetch_add(1);
    std::lock_guard lock(inputLock);
    displayInput().clear();
}

void noteQueueLook() {
    const unsigned asked = quitRequests.load();
    if (quitPosted.exchange(asked) != asked) {
        serveLossAndQuit();
        PostQuitMessage(quitCode.load());
    }
    std::lock_guard lock(inputLock);
    displayInput().looked(std::this_thread::get_id());
}

void noteMessageTaken(uint64_t serial) {
    std::lock_guard lock(inputLock);
    displayInput().taken(serial);
}

bool noteThreadWaits() {
    std::lock_guard lock(inputLock);
    return displayInput().waited(std::this_thread::get_id());
}

void noteCursorSeen(POINT cursor) { devicesSeen().cursor = cursor; }

void noteKeysSeen() { devicesSeen().keys = InputState::instance().keyChanges(); }

DWORD waitForMessages(DWORD milliseconds, DWORD wakeMask, bool moveVirtualClock) {
    const std::thread::id self = std::this_thread::get_id();
    InputState& input = InputState::instance();
    Wakeup::prepare();
    const DWORD start = GetTickCount();
    // The desktop posts no message for a move, nor for a scripted key, so a move or a key counts
    // as one: one the thread has not seen yet, also one that a read of another device applied
    // between its last look at the cursor and this wait.
    const POINT from = devicesSeen().cursor.value_or(input.cursor());
    const unsigned long keysFrom = devicesSeen().keys.value_or(input.keyChanges());
    auto ends = [&](DWORD result) {
        noteCursorSeen(input.cursor());
        noteKeysSeen();
        return result;
    };
    for (;;) {
        noteQueueLook();
        deliverPendingInput();
        const POINT at = input.cursor();
        if ((wakeMask & QS_MOUSEMOVE) && (at.x != from.x || at.y != from.y))
            return ends(WAIT_OBJECT_0);
        if ((wakeMask & QS_KEY) && input.keyChanges() != keysFrom) return ends(WAIT_OBJECT_0);
        // Only what came since the thread last looked at its queue ends the wait (messages it
        // left there are not new), and the wait itself is such a look.
        if (MessageQueue::instance().holdsNew(self, wakeMask, true) ||
            ((wakeMask & QS_PAINT) && WindowTree::instance().nextToPaint(self, nullptr)))
            return ends(WAIT_OBJECT_0);
        const DWORD elapsed = GetTickCount() - start;
        if (milliseconds != INFINITE && elapsed >= milliseconds) return ends(WAIT_TIMEOUT);
        DWORD slice = milliseconds == INFINITE ? INFINITE : milliseconds - elapsed;
        DWORD untilScripted = 0;
        if (input.untilNextEvent(&untilScripted)) slice = std::min(slice, untilScripted);
        // The thread waits: input held back for it goes on, and is applied before it sleeps.
        if (noteThreadWaits()) continue;
        if (moveVirtualClock && input.clockMode() == InputState::ClockMode::virtualTime &&
            slice != INFINITE) {
            input.advance(slice);
            continue;
        }
        const int descriptor = displayBackend().lost() ? -1 : displayBackend().inputDescriptor();
        Wakeup::wait(descriptor, slice == INFINITE ? -1 : static_cast<int>(slice));
    }
}

// ---- Which backend ----------------------------------------------------------------------------

PLATFORM_API BOOL DesktopUseX11Display(LPCSTR displayName, DWORD flags) {
    std::unique_ptr<X11Display> opened = X11Display::open(
        displayName, (flags & DESKTOP_X11_NO_SHARED_MEMORY) == 0, &displayFailure());
    if (!opened) return FALSE;
    displayFailure().clear();
    withdrawAll();
    installed.store(opened.get());
    x11Display() = std::move(opened);
    lossHandled.store(false);
    DesktopSetClockMode(DESKTOP_CLOCK_REAL, 0);
    // What is already visible shows on the new display at once.
    for (Window* w : WindowTree::instance().topLevels()) presentWindow(w->handle);
    return TRUE;
}

PLATFORM_API void DesktopUseHeadlessDisplay(void) {
    withdrawAll();
    installed.store(nullptr);
    x11Display().reset();
    forgetDisplayInput();
}

// ---- Quitting on a signal ---------------------------------------------------------------------

PLATFORM_API void DesktopSignalQuit(int exitCode) {
    quitCode.store(exitCode);
    quitRequests.fetch_add(1);
    Wakeup::wakeAll();
}

PLATFORM_API BOOL DesktopDisplayUsesSharedMemory(void) {
    return x11Display() && x11Display()->usesSharedMemory() ? TRUE : FALSE;
}

PLATFORM_API BOOL DesktopDisplayLost(void) {
    return x11Display() && x11Display()->lost() ? TRUE : FALSE;
}

PLATFORM_API LPCSTR DesktopDisplayFailure(void) { return displayFailure().c_str(); }

PLATFORM_API unsigned long long DesktopDisplayRequestCount(void) {
    return x11Display() ? x11Display()->requestCount() : 0;
}
