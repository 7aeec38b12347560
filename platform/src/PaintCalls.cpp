// Update regions and painting.
#include <cstring>

#include "DisplayBridge.h"
#include "MessageDelivery.h"
#include "PaintDC.h"
#include "WindowTree.h"
#include "platform/Gdi.h"
#include "platform/Kernel.h"

// [ui; no lock] NULL window: every top-level window and its children.
PLATFORM_API BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    WindowTree& tree = WindowTree::instance();
    if (!hwnd) {
        // The caller's rectangle is ignored here, since one set of client coordinates has no
        // meaning across several windows.
        for (Window* w : tree.topLevels()) tree.invalidate(w, nullptr, erase != FALSE);
        return TRUE;
    }
    Window* w = tree.find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    tree.invalidate(w, rect, erase != FALSE);
    return TRUE;
}

// [ui; no lock]
PLATFORM_API BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect) {
    Window* w = WindowTree::instance().find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    WindowTree::validate(w, rect);
    return TRUE;
}

// [ui; no lock]
PLATFORM_API BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
    Window* w = WindowTree::instance().find(hwnd);
    // Cleared first, so a caller that ignores the result still gets an empty rectangle when
    // nothing needs painting.
    if (rect) *rect = RECT{0, 0, 0, 0};
    if (!w || !w->hasUpdate) return FALSE;
    // Copied because the erase message below runs the window procedure, which may change the
    // update region or destroy the window.
    const RECT update = w->update;
    if (rect) *rect = update;
    if (erase && w->erasePending) {
        if (HDC dc = platformCreatePaintDC(hwnd, &update)) {
            const LRESULT erased =
                deliverMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
            ReleaseDC(hwnd, dc);
            // The window is looked up again because the procedure may have destroyed it. A zero
            // answer leaves the erase pending for a later BeginPaint; the update region itself is
            // not validated here.
            if ((w = WindowTree::instance().find(hwnd)) && erased) w->erasePending = false;
        }
    }
    return TRUE;
}

// [ui; no lock]
PLATFORM_API BOOL WINAPI UpdateWindow(HWND hwnd) {
    Window* w = WindowTree::instance().find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Calls the procedure at once instead of waiting for the queue to run empty. A window with no
    // update or not shown gets no message, yet the call still succeeds.
    if (w->hasUpdate && WindowTree::shownOnScreen(w)) deliverMessage(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

// [ui; takes the drawing lock]
PLATFORM_API HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
    Window* w = WindowTree::instance().find(hwnd);
    if (!w || !paint) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    std::memset(paint, 0, sizeof *paint);
    const RECT area = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
    const bool erase = w->hasUpdate && w->erasePending;
    // The area and erase flag are saved above because validating comes first. That order lets
    // anything the WM_ERASEBKGND handler invalidates stand as a new update instead of being wiped
    // out.
    WindowTree::validate(w, nullptr);
    HDC dc = platformCreatePaintDC(hwnd, &area);
    if (!dc) return nullptr;
    paint->hdc = dc;
    paint->rcPaint = area;
    // fErase is TRUE only when an erase was due and the procedure answered 0, leaving the
    // background to the painter.
    if (erase)
        paint->fErase =
            deliverMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

// [ui; takes the drawing lock]
PLATFORM_API BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    if (!paint) return FALSE;
    // The context is given back before the finished drawing is presented.
    ReleaseDC(hwnd, paint->hdc);
    presentWindow(hwnd);
    return TRUE;
}
