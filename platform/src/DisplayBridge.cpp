// The seam between the portable layer and the display backend, in one place: which backend
// is in use, what the desktop hands it (surfaces, families, withdrawals) and what it takes
// from it (input, turned into the devices' state and messages).
#include "DisplayBridge.h"

#include <atomic>
#include <memory>
#include <vector>

#include "HeadlessDisplay.h"
#include "InputState.h"
#include "MessageDelivery.h"
#include "WindowTree.h"
#include "X11Display.h"
#include "platform/Desktop.h"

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

// Every shown top-level window leaves the display in use (it stays on the desktop).
void withdrawAll() {
    for (Window* w : WindowTree::instance().topLevels()) displayBackend().withdraw(w->handle);
}

bool isButton(int key) { return key == VK_LBUTTON || key == VK_RBUTTON || key == VK_MBUTTON; }

// A key of the display goes to the focus window, else to the top-level window it was typed in.
void postKeyMessage(int virtualKey, bool down, HWND typedIn) {
    WindowTree& tree = WindowTree::instance();
    Window* w = tree.find(tree.focus);
    if (!w) w = tree.find(typedIn);
    if (!w) return;
    // Repeat count 1; a release also carries the previous-state and transition bits.
    const LPARAM flags = down ? 1 : static_cast<LPARAM>(0xC0000001u);
    PostMessageA(w->handle, down ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(virtualKey), flags);
}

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

void deliverPendingInput() {
    InputState& input = InputState::instance();
    DisplayBackend::InputEvent e;
    while (displayBackend().nextInput(&e)) {
        switch (e.kind) {
        case DisplayBackend::InputEvent::Kind::move: input.setCursor(e.to); break;
        case DisplayBackend::InputEvent::Kind::key:
            input.setKey(e.key, e.down);
            if (isButton(e.key))
                // The display holds the pointer for the pressed window, so a release outside
                // every window still reaches it.
                postButtonMessage(e.key, e.down, input.cursor(), input.mouseKeyFlags(), e.window);
            else
                postKeyMessage(e.key, e.down, e.window);
            break;
        case DisplayBackend::InputEvent::Kind::expose:
            if (WindowTree::instance().find(e.window)) InvalidateRect(e.window, &e.area, FALSE);
            break;
        case DisplayBackend::InputEvent::Kind::close:
            if (WindowTree::instance().find(e.window)) PostMessageA(e.window, WM_CLOSE, 0, 0);
            break;
        }
    }
    for (const InputState::Event& fired : input.takeFiredButtons())
        postButtonMessage(fired.key, fired.down, fired.to, fired.keyFlags);
}

void refreshInputDevices() { displayBackend().refreshDevices(); }

// ---- Which backend ----------------------------------------------------------------------------

PLATFORM_API BOOL DesktopUseX11Display(LPCSTR displayName, DWORD flags) {
    std::unique_ptr<X11Display> opened =
        X11Display::open(displayName, (flags & DESKTOP_X11_NO_SHARED_MEMORY) == 0);
    if (!opened) return FALSE;
    withdrawAll();
    installed.store(opened.get());
    x11Display() = std::move(opened);
    DesktopSetClockMode(DESKTOP_CLOCK_REAL, 0);
    // What is already visible shows on the new display at once.
    for (Window* w : WindowTree::instance().topLevels()) presentWindow(w->handle);
    return TRUE;
}

PLATFORM_API void DesktopUseHeadlessDisplay(void) {
    withdrawAll();
    installed.store(nullptr);
    x11Display().reset();
}

PLATFORM_API BOOL DesktopDisplayUsesSharedMemory(void) {
    return x11Display() && x11Display()->usesSharedMemory() ? TRUE : FALSE;
}

PLATFORM_API BOOL DesktopDisplayLost(void) {
    return x11Display() && x11Display()->lost() ? TRUE : FALSE;
}
