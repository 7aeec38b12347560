// The desktop's own calls: screen, host windows, clock, scripted and immediate input, the
// pump, the drag-and-drop driver and a fresh start.
#include <optional>
#include <string>
#include <vector>

#include "ClassRegistry.h"
#include "DesktopDataObject.h"
#include "DisplayBridge.h"
#include "InputState.h"
#include "MessageDelivery.h"
#include "MessageQueue.h"
#include "WindowTree.h"
#include "platform/Desktop.h"
#include "platform/Kernel.h"
#include "platform/Module.h"

namespace {
// Names the one window class that DesktopCreateHostWindow uses; ensureHostClass looks it up and
// registers it under this same name.
constexpr char hostClassName[] = "DesktopHostWindow";
// A pump that never runs dry (a window that never validates) still ends.
constexpr int pumpLimit = 100000;

// Finds the module from the address of this very function, so the host class is registered, looked
// up and instantiated under the module that holds this code.
HINSTANCE platformModule() {
    return PlatformModuleFromAddress(reinterpret_cast<const void*>(&platformModule));
}

// Registers the class on first need and finds it on later calls, so a repeated call does not
// register it twice. False means that the registration failed.
bool ensureHostClass() {
    if (ClassRegistry::instance().find(hostClassName, platformModule())) return true;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = platformModule();
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = hostClassName;
    return RegisterClassA(&wc) != 0;
}

bool isButton(int vk) { return vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON; }

// The key state changes before mouseKeyFlags is read, so the message is posted with the flags as
// they stand after the press or release. Anything but the three mouse buttons is refused before
// any state changes.
HWND pressOrRelease(int button, bool down) {
    if (!isButton(button)) return nullptr;
    InputState& input = InputState::instance();
    input.setKey(button, down);
    return postButtonMessage(button, down, input.cursor(), input.mouseKeyFlags());
}

// The window under the point, or its nearest ancestor, that has a drop target.
Window* dropWindowAt(POINT p) {
    for (Window* w = WindowTree::instance().windowAt(p); w; w = w->parent)
        if (w->dropTarget) return w;
    return nullptr;
}
}  // namespace

// ---- Screen and host windows ------------------------------------------------------------------

PLATFORM_API void DesktopSetScreenSize(LONG width, LONG height) {
    // A negative extent is stored as 0: a request for -5 by 600 gives a screen of 0 by 600.
    WindowTree::instance().screen = SIZE{std::max<LONG>(0, width), std::max<LONG>(0, height)};
}

PLATFORM_API HWND DesktopCreateHostWindow(int x, int y, int width, int height, LPCSTR title) {
    // A negative size is refused before the class is looked up, so such a call registers nothing.
    if (width < 0 || height < 0 || !ensureHostClass()) return nullptr;
    return CreateWindowExA(0, hostClassName, title ? title : "", WS_OVERLAPPED | WS_VISIBLE, x, y,
                           width, height, nullptr, nullptr, platformModule(), nullptr);
}

PLATFORM_API HWND DesktopWindowFromPoint(LONG x, LONG y) {
    Window* w = WindowTree::instance().windowAt(POINT{x, y});
    return w ? w->handle : nullptr;
}

// The handles are gathered before the first DestroyWindow, because destroying windows changes the
// tree that the pointers come from. Queued messages are then removed for handles still in the
// tree, which has to happen before tree.clear() forgets them.
PLATFORM_API void DesktopReset(void) {
    WindowTree& tree = WindowTree::instance();
    std::vector<HWND> tops;
    for (Window* w : tree.topLevels()) tops.push_back(w->handle);
    for (HWND h : tops) DestroyWindow(h);
    for (HWND h : tree.allHandles()) MessageQueue::instance().removeWindow(h);
    tree.clear();
    MessageQueue::instance().clear();
    forgetDisplayInput();
    InputState::instance().reset();
    SetCursor(nullptr);
}

// ---- Clock ----------------------------------------------------------------------------------

PLATFORM_API void DesktopSetClockMode(int mode, DWORD startTick) {
    // Any mode other than DESKTOP_CLOCK_VIRTUAL selects the real clock.
    InputState::instance().setClockMode(mode == DESKTOP_CLOCK_VIRTUAL
                                            ? InputState::ClockMode::virtualTime
                                            : InputState::ClockMode::real,
                                        startTick);
}

PLATFORM_API int DesktopClockMode(void) {
    return InputState::instance().clockMode() == InputState::ClockMode::virtualTime
               ? DESKTOP_CLOCK_VIRTUAL
               : DESKTOP_CLOCK_REAL;
}

PLATFORM_API void DesktopAdvanceClock(DWORD milliseconds) {
    InputState::instance().advance(milliseconds);
}

// ---- Input ------------------------------------------------------------------------------------

PLATFORM_API void DesktopSetCursorPos(LONG x, LONG y) {
    InputState::instance().setCursor(POINT{x, y});
}

PLATFORM_API void DesktopSetKeyState(int virtualKey, BOOL down) {
    InputState::instance().setKey(virtualKey, down != FALSE);
}

PLATFORM_API void DesktopScheduleCursorMove(DWORD afterMs, LONG x, LONG y) {
    InputState::Event e{};
    e.isMove = true;
    e.to = POINT{x, y};
    InputState::instance().schedule(afterMs, e);
}

PLATFORM_API void DesktopScheduleKey(DWORD afterMs, int virtualKey, BOOL down) {
    InputState::Event e{};
    e.key = virtualKey;
    e.down = down != FALSE;
    InputState::instance().schedule(afterMs, e);
}

PLATFORM_API DWORD DesktopPendingInputCount(void) {
    return static_cast<DWORD>(InputState::instance().pendingEvents());
}

PLATFORM_API HWND DesktopPressButton(int button) { return pressOrRelease(button, true); }

PLATFORM_API HWND DesktopReleaseButton(int button) { return pressOrRelease(button, false); }

// Returns the window the press went to; the result of the release is dropped. The button is
// checked first, so a bad one leaves the cursor where it was.
PLATFORM_API HWND DesktopClick(LONG x, LONG y, int button) {
    if (!isButton(button)) return nullptr;
    DesktopSetCursorPos(x, y);
    const HWND hit = pressOrRelease(button, true);
    pressOrRelease(button, false);
    return hit;
}

// The focus window gets the wheel, and the window under the cursor only when there is no focus
// window. This differs from wheel input of the display, which prefers the window under the cursor.
PLATFORM_API HWND DesktopWheel(int delta) {
    WindowTree& tree = WindowTree::instance();
    const POINT p = InputState::instance().cursor();
    Window* w = tree.find(tree.focus);
    if (!w) w = tree.windowAt(p);
    if (!w) return nullptr;
    const WPARAM flags = InputState::instance().mouseKeyFlags();
    // The flags fill the low word and the delta the high word: MK_CONTROL (8) with delta -120
    // gives 0xFF880008. Going through DWORD keeps a negative delta from spreading its sign into
    // the upper half of a 64-bit WPARAM. The position stays in screen coordinates.
    PostMessageA(w->handle, WM_MOUSEWHEEL,
                 static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(flags, delta))),
                 MAKELPARAM(p.x, p.y));
    return w->handle;
}

// ---- Messages -------------------------------------------------------------------------------

PLATFORM_API int DesktopPumpMessages(void) {
    int dispatched = 0;
    MSG m;
    // The limit is tested before PeekMessageA, so a message is not taken off the queue and then
    // left undispatched.
    while (dispatched < pumpLimit && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        // Translation comes before dispatch, so a character message it posts is picked up by this
        // same loop and counted as well.
        TranslateMessage(&m);
        DispatchMessageA(&m);
        ++dispatched;
    }
    // Drawing outside paint messages (through GetDC) reaches the display here at the latest.
    for (Window* w : WindowTree::instance().topLevels()) presentWindow(w->handle);
    return dispatched;
}

// ---- Drag and drop --------------------------------------------------------------------------

PLATFORM_API IDataObject* DesktopCreateDataObject(LPCSTR text, const LPCSTR* files, int fileCount,
                                                  BOOL wideNames) {
    // Null and empty differ: null text offers no CF_TEXT, while "" offers an empty one. In the
    // same way a non-null files array offers CF_HDROP even when fileCount is 0 or every entry is
    // null.
    std::optional<std::string> t;
    if (text) t = std::string(text);
    std::optional<std::vector<std::string>> f;
    if (files) {
        f.emplace();
        for (int i = 0; i < fileCount; ++i)
            if (files[i]) f->push_back(files[i]);
    }
    // The object starts with one reference, which passes to the caller.
    return new DesktopDataObject(std::move(t), std::move(f), wideNames != FALSE);
}

// Plays a whole drag within this call, one target call per path point at most besides the leaves.
// For points over targets A, A, B it makes DragEnter A, DragOver A, DragLeave A, DragEnter B: two
// enters, one over, one leave. The end then adds either a Drop on B or a second leave.
PLATFORM_API HRESULT DesktopDragAndDrop(IDataObject* data, const POINT* path, int points,
                                        DWORD keyState, DWORD allowed, BOOL drop,
                                        DesktopDragResult* result) {
    if (!path || points <= 0 || !result) return E_INVALIDARG;
    *result = DesktopDragResult{};
    InputState& input = InputState::instance();
    // The devices show the drag's buttons and keys held, as they are during a real drag.
    const std::pair<DWORD, int> held[] = {{MK_LBUTTON, VK_LBUTTON},
                                          {MK_RBUTTON, VK_RBUTTON},
                                          {MK_MBUTTON, VK_MBUTTON},
                                          {MK_SHIFT, VK_SHIFT},
                                          {MK_CONTROL, VK_CONTROL}};
    bool before[5];
    for (int i = 0; i < 5; ++i) {
        // The earlier state is saved for all five, but only those named in keyState are pressed; a
        // key already down stays down.
        before[i] = input.keyDown(held[i].second);
        if (keyState & held[i].first) input.setKey(held[i].second, true);
    }
    // Keeps the data alive through all the target's calls, whatever references the target releases
    // meanwhile.
    if (data) data->AddRef();

    IDropTarget* current = nullptr;  // one reference held while over it
    HWND currentWindow = nullptr;
    // Does nothing when no target is current, so it can be called before every change of target
    // and at the end.
    auto leave = [&] {
        if (!current) return;
        current->DragLeave();
        ++result->leaveCalls;
        current->Release();
        current = nullptr;
        currentWindow = nullptr;
    };
    for (int i = 0; i < points; ++i) {
        input.setCursor(path[i]);
        const POINTL pl{path[i].x, path[i].y};
        Window* w = dropWindowAt(path[i]);
        // The handle and the target must both match, so a window that registers another target
        // during the drag is left and entered again. Moving between children without targets of
        // their own resolves to the same ancestor and counts as DragOver.
        if (w && w->handle == currentWindow && w->dropTarget == current) {
            DWORD effect = allowed;
            current->DragOver(keyState, pl, &effect);
            ++result->overCalls;
            result->lastEffect = effect;
            continue;
        }
        leave();
        if (!w) continue;
        current = w->dropTarget;
        currentWindow = w->handle;
        // The reference is taken before DragEnter, so the target outlives a callback that revokes
        // it or destroys its window.
        current->AddRef();
        DWORD effect = allowed;
        current->DragEnter(data, keyState, pl, &effect);
        ++result->enterCalls;
        result->enterEffect = result->lastEffect = effect;
    }
    // Read before leave() clears currentWindow; it is null when the path ends over no drop target.
    result->target = currentWindow;
    // When current is set, the last point entered or passed over it, so lastEffect is this
    // target's own answer and not one from a target left earlier. An answer of DROPEFFECT_NONE
    // turns the drop into a DragLeave.
    if (current && drop && result->lastEffect != DROPEFFECT_NONE) {
        DWORD effect = allowed;
        current->Drop(data, keyState, POINTL{path[points - 1].x, path[points - 1].y}, &effect);
        ++result->dropCalls;
        result->dropped = TRUE;
        result->dropEffect = effect;
        // Drop ends the drag for the target without a DragLeave, so the reference is given back
        // here and not through leave().
        current->Release();
        current = nullptr;
    } else {
        leave();
    }

    if (data) data->Release();
    // Puts back all five states, including changes made by the target's callbacks; the cursor
    // stays at the last point.
    for (int i = 0; i < 5; ++i) input.setKey(held[i].second, before[i]);
    return S_OK;
}
