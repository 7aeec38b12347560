// Window classes and windows: creation, destruction, geometry, window longs and the
// default window procedure.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "ClassRegistry.h"
#include "DisplayBridge.h"
#include "MessageDelivery.h"
#include "MessageQueue.h"
#include "WindowTree.h"
#include "platform/Gdi.h"
#include "platform/Kernel.h"
#include "platform/Ole.h"

namespace {
// The size for a window outside any parent when its width is CW_USEDEFAULT; a child gets 0 by 0
// instead.
constexpr int defaultTopLevelWidth = 640;
constexpr int defaultTopLevelHeight = 480;
constexpr int errorInvalidIndex = 1413;
// A top-level window owns pixels for its whole client area; larger asks are refused rather
// than allowed to exhaust memory.
constexpr int maxSurfaceSide = 16384;

// The pointer is good only until the next message goes out, because a handler may destroy the
// window. Code that delivers a message and still needs the record must look the handle up again.
Window* liveWindow(HWND hwnd) {
    Window* w = WindowTree::instance().find(hwnd);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

// Edges that stay representable whatever the host passes.
RECT rectAt(int x, int y, int width, int height) {
    // The sum is made in 64 bits and then clamped, so it cannot overflow: x = 2147483600 with
    // width 100 gives 2147483700, which is stored as 2147483647.
    auto edge = [](int64_t v) {
        return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    return RECT{x, y, edge(int64_t(x) + width), edge(int64_t(y) + height)};
}

// Returns the characters copied without the terminator, cutting text that does not fit: "window"
// into 4 characters stores "win" and a zero and returns 3. A null buffer or a size of 0 or less
// writes nothing.
int copyText(const std::string& text, LPSTR buffer, int bufferChars) {
    if (!buffer || bufferChars <= 0) return 0;
    const int n = std::min<int>(static_cast<int>(text.size()), bufferChars - 1);
    std::memcpy(buffer, text.data(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

// The part of the parent a window covered now needs repainting (a hidden top-level window
// uncovers only the empty desktop).
void uncover(Window* w) {
    // Both callers clear WS_VISIBLE first. The window's rectangle is already in the parent's
    // client coordinates, so it serves unchanged as the area to repaint.
    if (w->parent)
        WindowTree::instance().invalidate(w->parent, &w->rect, true);
    else
        withdrawWindow(w->handle);
}

// Every WM_DESTROY goes out before any WM_NCDESTROY: the window first, then its children.
void sendDestroy(HWND hwnd) {
    // The flag is set before WM_DESTROY goes out, so a DestroyWindow from inside the handler
    // returns at once and no window gets the message twice.
    Window* w = WindowTree::instance().find(hwnd);
    if (!w || w->destroying) return;
    w->destroying = true;
    deliverMessage(hwnd, WM_DESTROY, 0, 0);
    // The handler may have destroyed the parent, which finishes this window too, so the old
    // pointer cannot be trusted here.
    w = WindowTree::instance().find(hwnd);
    if (!w) return;
    // Handles are copied because a child's handler can change the list during the walk; a handle
    // that has died meanwhile is simply not found.
    std::vector<HWND> children;
    for (Window* c : w->children) children.push_back(c->handle);
    for (HWND c : children) sendDestroy(c);
}

// Children are finished first; each window then gets WM_NCDESTROY and its record goes.
void finishDestroy(HWND hwnd) {
    // Each round looks the window up again, since finishing a child runs its WM_NCDESTROY handler,
    // which may change the list or remove this window.
    for (;;) {
        Window* w = WindowTree::instance().find(hwnd);
        if (!w) return;
        if (w->children.empty()) break;
        Window* child = w->children.back();
        // Marks children that sendDestroy did not reach, as when WM_NCCREATE was refused. From
        // then on DestroyWindow on them returns at once and CreateWindowExA refuses them as
        // parents.
        child->destroying = true;
        finishDestroy(child->handle);
    }
    // The record still exists during this message, so the handler can read its window longs for
    // the last time.
    deliverMessage(hwnd, WM_NCDESTROY, 0, 0);
    Window* w = WindowTree::instance().find(hwnd);
    if (!w) return;
    // Gives back the reference held while registered. The field is cleared first, so code run by
    // Release no longer finds the target through this window.
    if (IDropTarget* t = w->dropTarget) {
        w->dropTarget = nullptr;
        t->Release();
    }
    MessageQueue::instance().removeWindow(hwnd);
    WindowTree::instance().erase(w);
}

// Values 1 to 31 stand for system colours 0 to 30, so 6 gives the brush of colour 5. Zero stays a
// null brush, which makes WM_ERASEBKGND report that nothing was erased.
HBRUSH classBrush(const Window* w) {
    HBRUSH b = w->windowClass->background;
    const uintptr_t v = reinterpret_cast<uintptr_t>(b);
    // A class brush may name a system colour as its index + 1.
    if (v > 0 && v <= 31) return GetSysColorBrush(static_cast<int>(v - 1));
    return b;
}
}  // namespace

// ---- Classes ------------------------------------------------------------------------------

// [ui; no lock]
PLATFORM_API ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto c = ClassRegistry::instance().add(*wc);
    return c ? c->atom : 0;
}

// [ui; no lock]
PLATFORM_API BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    return ClassRegistry::instance().remove(className, instance) ? TRUE : FALSE;
}

// [ui; no lock]
PLATFORM_API BOOL WINAPI GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* out) {
    // The class name handed out points into the class record and is not a copy, so it is valid
    // only as long as that record.
    auto c = ClassRegistry::instance().find(className, instance);
    if (!c || !out) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *out = WNDCLASSA{c->style,    c->proc,        c->classExtraBytes, c->windowExtraBytes,
                     c->instance, c->icon,        c->cursor,          c->background,
                     nullptr,     c->name.c_str()};
    return TRUE;
}

// [ui; no lock]
PLATFORM_API int WINAPI GetClassNameA(HWND hwnd, LPSTR buffer, int bufferChars) {
    Window* w = liveWindow(hwnd);
    return w ? copyText(w->windowClass->name, buffer, bufferChars) : 0;
}

// ---- Creation and destruction ---------------------------------------------------------------

// [ui; no lock]
PLATFORM_API HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName,
                                         DWORD style, int x, int y, int width, int height,
                                         HWND parent, HMENU menu, HINSTANCE instance,
                                         LPVOID param) {
    // Everything that can be refused is checked before the window is added to the tree, so these
    // early returns leave nothing to undo. After that, each failure has to go through the destroy
    // path.
    WindowTree& tree = WindowTree::instance();
    auto cls = ClassRegistry::instance().find(className, instance);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    Window* parentWindow = nullptr;
    if (parent) {
        parentWindow = tree.find(parent);
        if (!parentWindow || parentWindow->destroying) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
    }
    if ((style & WS_CHILD) && !parentWindow) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    // Only a child lives inside its parent; any other window sits on the desktop.
    Window* treeParent = (style & WS_CHILD) ? parentWindow : nullptr;
    // CW_USEDEFAULT in x decides for y as well, and in width for height. These tests must precede
    // the clamp below, because the constant is negative and would turn into 0.
    if (x == CW_USEDEFAULT) {
        x = 0;
        y = 0;
    }
    if (width == CW_USEDEFAULT) {
        width = treeParent ? 0 : defaultTopLevelWidth;
        height = treeParent ? 0 : defaultTopLevelHeight;
    }
    width = std::max(0, width);
    height = std::max(0, height);
    if (!treeParent && (width > maxSurfaceSide || height > maxSurfaceSide)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }

    // The window starts hidden even when WS_VISIBLE was asked for. Otherwise the ShowWindow call
    // below would see no change and return without sending WM_SHOWWINDOW or invalidating the
    // window.
    Window* w = tree.add(cls, treeParent, rectAt(x, y, width, height), style & ~WS_VISIBLE);
    const HWND hwnd = w->handle;
    w->exStyle = exStyle;
    w->instance = instance;
    w->title = windowName ? windowName : "";
    // For a child the menu argument carries its identifier, later read through GWL_ID.
    w->id = treeParent ? reinterpret_cast<LONG_PTR>(menu) : 0;
    MessageQueue::instance().addWindow(hwnd, w->owner);

    // The structure lives on this stack frame, so handlers may use it only during WM_NCCREATE and
    // WM_CREATE. It holds the style as asked, WS_VISIBLE included, and the position and size after
    // defaults were filled in.
    CREATESTRUCTA cs{
        param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
        windowName, className, exStyle};
    const LPARAM csParam = reinterpret_cast<LPARAM>(&cs);
    // A refusal here gets WM_NCDESTROY but no WM_DESTROY, while a WM_CREATE result of -1 goes
    // through DestroyWindow and gets both. Either path copes with a window its own handler has
    // already destroyed.
    if (!deliverMessage(hwnd, WM_NCCREATE, 0, csParam) || !tree.find(hwnd)) {
        finishDestroy(hwnd);
        return nullptr;
    }
    if (deliverMessage(hwnd, WM_CREATE, 0, csParam) == -1 || !tree.find(hwnd)) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    // WM_SHOWWINDOW may also have led to the window's destruction, so its handle is checked before
    // it is returned.
    if (!tree.find(hwnd)) return nullptr;
    if (treeParent) arrangeWindow(hwnd);
    return hwnd;
}

// [ui; no lock]
PLATFORM_API BOOL WINAPI DestroyWindow(HWND hwnd) {
    Window* w = liveWindow(hwnd);
    if (!w) return FALSE;
    if (w->destroying) return TRUE;  // already on its way (a destroy from inside WM_DESTROY)
    // Hiding comes before the destroy messages, while the parent and rectangle needed to repaint
    // the uncovered area are still there.
    if (w->visible()) {
        w->style &= ~WS_VISIBLE;
        uncover(w);
    }
    // The top-level handle is taken now because the window's record is gone after finishDestroy.
    Window* top = WindowTree::topLevelOf(w);
    const HWND topHandle = top->handle;
    sendDestroy(hwnd);
    finishDestroy(hwnd);
    // The display lets go of the window, or of the child it showed inside its top-level one.
    if (topHandle == hwnd)
        withdrawWindow(hwnd);
    else
        arrangeWindow(topHandle);
    return TRUE;
}

// ---- Queries and geometry ---------------------------------------------------------------------

// [ui; no lock]
PLATFORM_API BOOL WINAPI IsWindow(HWND hwnd) {
    return WindowTree::instance().find(hwnd) ? TRUE : FALSE;
}

// [ui; no lock]
PLATFORM_API BOOL WINAPI IsWindowVisible(HWND hwnd) {
    Window* w = WindowTree::instance().find(hwnd);
    return w && WindowTree::shownOnScreen(w) ? TRUE : FALSE;
}

// [ui; no lock]
PLATFORM_API BOOL WINAPI IsChild(HWND parent, HWND hwnd) {
    // The walk starts at the parent, so a window is not its own child, but deeper descendants
    // count.
    Window* w = WindowTree::instance().find(hwnd);
    for (Window* p = w ? w->parent : nullptr; p; p = p->parent)
        if (p->handle == parent) return TRUE;
    return FALSE;
}

// [ui; no lock]
PLATFORM_API HWND WINAPI GetParent(HWND hwnd) {
    // A window made without WS_CHILD gives null even if a parent was passed to CreateWindowExA,
    // since the tree does not record that parent.
    Window* w = liveWindow(hwnd);
    return w && w->parent ? w->parent->handle : nullptr;
}

// [ui; no lock]
PLATFORM_API HWND WINAPI GetWindow(HWND hwnd, UINT relation) {
    Window* w = liveWindow(hwnd);
    if (!w) return nullptr;
    if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front()->handle;
    // Siblings run from topmost to bottommost, so GW_HWNDNEXT is the window just below and
    // GW_HWNDPREV the one just above; both give null at the ends.
    const auto& siblings = w->parent ? w->parent->children : WindowTree::instance().topLevels();
    auto it = std::find(siblings.begin(), siblings.end(), w);
    switch (relation) {
    case GW_HWNDFIRST: return siblings.front()->handle;
    case GW_HWNDLAST: return siblings.back()->handle;
    case GW_HWNDNEXT: return it + 1 != siblings.end() ? (*(it + 1))->handle : nullptr;
    case GW_HWNDPREV: return it != siblings.begin() ? (*(it - 1))->handle : nullptr;
    default: return nullptr;
    }
}

// [ui; no lock]
PLATFORM_API BOOL WINAPI ShowWindow(HWND hwnd, int command) {
    Window* w = liveWindow(hwnd);
    if (!w) return FALSE;
    // The result tells whether the window was visible before, not whether the call succeeded.
    // Every command but SW_HIDE simply shows the window.
    const bool wasVisible = w->visible();
    const bool show = command != SW_HIDE;
    if (show == wasVisible) return wasVisible ? TRUE : FALSE;
    deliverMessage(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (!(w = WindowTree::instance().find(hwnd))) return wasVisible ? TRUE : FALSE;
    if (show) {
        w->style |= WS_VISIBLE;
        WindowTree::instance().invalidate(w, nullptr, true);  // newly exposed
    } else {
        w->style &= ~WS_VISIBLE;
        uncover(w);
    }
    if (w->parent) arrangeWindow(hwnd);
    return wasVisible ? TRUE : FALSE;
}

// [ui; no lock]
PLATFORM_API BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    Window* w = liveWindow(hwnd);
    if (!w) return FALSE;
    // The limit applies only to windows that own a surface; a child draws into its top-level
    // window's.
    if (w->surface && (width > maxSurfaceSide || height > maxSurfaceSide)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    const RECT old = w->rect;
    const RECT now = rectAt(x, y, std::max(0, width), std::max(0, height));
    // The parent repaints the area the window leaves, given by the old rectangle saved before
    // setRect replaces it.
    if (repaint && w->visible() && w->parent)
        WindowTree::instance().invalidate(w->parent, &old, true);
    WindowTree::instance().setRect(w, now);
    if (w->parent) arrangeWindow(hwnd);
    if (w->surface || repaint)
        WindowTree::instance().invalidate(w, nullptr, true);  // a resized surface starts blank
    // Each message goes out only for a real change. The WM_MOVE handler may destroy the window,
    // hence the new lookup before WM_SIZE, whose lParam packs width low and height high: 640 by
    // 480 is 0x01E00280.
    if (old.left != now.left || old.top != now.top)
        deliverMessage(hwnd, WM_MOVE, 0, MAKELPARAM(now.left, now.top));
    if (WindowTree::instance().find(hwnd) && (old.right - old.left != now.right - now.left ||
                                              old.bottom - old.top != now.bottom - now.top))
        deliverMessage(hwnd, WM_SIZE, 0, MAKELPARAM(now.right - now.left, now.bottom - now.top));
    return TRUE;
}

// [ui; no lock]
PLATFORM_API BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
    Window* w = liveWindow(hwnd);
    if (!w || !rect) return FALSE;
    *rect = WindowTree::screenRect(w);
    return TRUE;
}

// [ui; no lock]
PLATFORM_API BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
    // The client area is the whole window rectangle moved to the origin: (10, 20, 110, 70) gives
    // (0, 0, 100, 50).
    Window* w = liveWindow(hwnd);
    if (!w || !rect) return FALSE;
    *rect = w->clientRect();
    return TRUE;
}

// [ui; no lock]
PLATFORM_API BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point) {
    Window* w = liveWindow(hwnd);
    if (!w || !point) return FALSE;
    const POINT o = WindowTree::screenOrigin(w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

// [ui; no lock]
PLATFORM_API BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point) {
    Window* w = liveWindow(hwnd);
    if (!w || !point) return FALSE;
    const POINT o = WindowTree::screenOrigin(w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

// [ui; no lock]
PLATFORM_API int WINAPI GetWindowTextA(HWND hwnd, LPSTR buffer, int bufferChars) {
    Window* w = liveWindow(hwnd);
    // The buffer is emptied even for an unknown window, so a caller that ignores the result reads
    // an empty string.
    if (buffer && bufferChars > 0) buffer[0] = '\0';
    return w ? copyText(w->title, buffer, bufferChars) : 0;
}

// [ui; no lock]
PLATFORM_API BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text) {
    Window* w = liveWindow(hwnd);
    if (!w) return FALSE;
    w->title = text ? text : "";
    return TRUE;
}

// [ui; no lock]
PLATFORM_API HWND WINAPI GetFocus(void) { return WindowTree::instance().focus; }

// [ui; no lock]
PLATFORM_API HWND WINAPI SetFocus(HWND hwnd) {
    WindowTree& tree = WindowTree::instance();
    const HWND previous = tree.focus;
    if (hwnd && !liveWindow(hwnd)) return nullptr;
    if (previous == hwnd) return previous;
    // The new focus is stored before either message, so GetFocus inside a handler already gives
    // it. The loser hears first and each message names the other window; a null handle just clears
    // the focus.
    tree.focus = hwnd;
    if (previous) deliverMessage(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd) deliverMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

// [ui; no lock] The desktop sets the screen size there.
PLATFORM_API int WINAPI GetSystemMetrics(int index) {
    const SIZE s = WindowTree::instance().screen;
    return index == SM_CXSCREEN ? s.cx : index == SM_CYSCREEN ? s.cy : 0;
}

// ---- Window longs ---------------------------------------------------------------------------

namespace {
// The pointer-sized slot behind an index, or null (last error set).
LONG_PTR* slotOf(Window* w, int index) {
    // GWL_HWNDPARENT is not here, so it can be read through getLong but setting it fails.
    switch (index) {
    case GWL_USERDATA: return &w->userData;
    case GWL_ID: return &w->id;
    default: SetLastError(errorInvalidIndex); return nullptr;
    }
}

LONG_PTR getLong(HWND hwnd, int index, size_t width) {
    Window* w = liveWindow(hwnd);
    if (!w) return 0;
    if (index >= 0) {
        // The whole value must fit: with 8 extra bytes, index 4 works for a 4-byte value but not
        // for an 8-byte one. The bytes are copied with memcpy because the offset need not be
        // aligned.
        if (static_cast<size_t>(index) + width > w->extraBytes.size()) {
            SetLastError(errorInvalidIndex);
            return 0;
        }
        if (width == sizeof(LONG)) {
            LONG v;
            std::memcpy(&v, w->extraBytes.data() + index, sizeof v);
            return v;
        }
        LONG_PTR v;
        std::memcpy(&v, w->extraBytes.data() + index, sizeof v);
        return v;
    }
    switch (index) {
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT: return w->parent ? reinterpret_cast<LONG_PTR>(w->parent->handle) : 0;
    default: LONG_PTR* slot = slotOf(w, index); return slot ? *slot : 0;
    }
}

LONG_PTR setLong(HWND hwnd, int index, LONG_PTR value, size_t width) {
    Window* w = liveWindow(hwnd);
    if (!w) return 0;
    // This read also sets the last error for an index past the extra bytes, so the check below
    // only has to return. A result of 0 can mean failure or a previous value of 0.
    const LONG_PTR previous = getLong(hwnd, index, width);
    if (index >= 0) {
        if (static_cast<size_t>(index) + width > w->extraBytes.size()) return 0;
        if (width == sizeof(LONG)) {
            const LONG v = static_cast<LONG>(value);
            std::memcpy(w->extraBytes.data() + index, &v, sizeof v);
        } else {
            std::memcpy(w->extraBytes.data() + index, &value, sizeof value);
        }
        return previous;
    }
    switch (index) {
    case GWL_STYLE:
        w->style = static_cast<DWORD>(value);
        if (w->parent) arrangeWindow(hwnd);  // the visible bit may have changed
        break;
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); break;
    case GWL_WNDPROC:
        if (width != sizeof(LONG_PTR) || !value) {  // a window procedure does not fit 32 bits
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // The old procedure is returned, so a subclassing one can pass messages on to it through
        // CallWindowProcA.
        w->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWL_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); break;
    default:
        if (LONG_PTR* slot = slotOf(w, index))
            *slot = value;
        else
            return 0;
    }
    return previous;
}
}  // namespace

// [ui; no lock]
PLATFORM_API LONG WINAPI GetWindowLongA(HWND hwnd, int index) {
    // The value is cut to 32 bits, so pointers such as the window procedure need
    // GetWindowLongPtrA.
    return static_cast<LONG>(getLong(hwnd, index, sizeof(LONG)));
}

// [ui; no lock] A 32-bit value, sign-extended into pointer-sized slots.
PLATFORM_API LONG WINAPI SetWindowLongA(HWND hwnd, int index, LONG value) {
    return static_cast<LONG>(setLong(hwnd, index, value, sizeof(LONG)));
}

// [ui; no lock]
PLATFORM_API LONG_PTR WINAPI GetWindowLongPtrA(HWND hwnd, int index) {
    return getLong(hwnd, index, sizeof(LONG_PTR));
}

// [ui; no lock]
PLATFORM_API LONG_PTR WINAPI SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    return setLong(hwnd, index, value, sizeof(LONG_PTR));
}

// ---- Default processing -----------------------------------------------------------------------

// [ui; no lock]
PLATFORM_API LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = WindowTree::instance().find(hwnd);
    if (!w) return 0;
    switch (message) {
    // CreateWindowExA takes 0 as a refusal, so a procedure that leaves this message to the default
    // must get TRUE.
    case WM_NCCREATE: return TRUE;
    case WM_ERASEBKGND: {
        HBRUSH brush = classBrush(w);
        if (!brush || !wParam) return 0;
        const RECT client = w->clientRect();
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Even with nothing to draw, the pair has to run, as it is what ends the pending update.
        if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
        return 0;
    }
    // The record may be gone after this call, so nothing may touch the window pointer afterwards.
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SETTEXT: w->title = lParam ? reinterpret_cast<LPCSTR>(lParam) : ""; return TRUE;
    case WM_GETTEXT:
        return copyText(w->title, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->title.size());
    case WM_SETCURSOR:
        if (w->windowClass->cursor) {
            SetCursor(w->windowClass->cursor);
            return TRUE;
        }
        return FALSE;
    // Zero also lets WM_CREATE succeed, since only -1 stops the creation.
    default: return 0;
    }
}

// [ui; no lock]
PLATFORM_API LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}
