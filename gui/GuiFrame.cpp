#include "gui/GuiFrame.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "gui/GuiDropTarget.h"
#include "host/ModuleHandle.h"
#include "platform/Ole.h"

namespace {

// Shared by every frame of the library; touched only on the user-interface thread.
int32_t frameClassUsers = 0;
char frameClassName[15] = {};

// The frame that owns a window of the class, or null (while the window is being created, and
// after the frame let go of it).
GuiFrame* frameOf(HWND hwnd) {
    return reinterpret_cast<GuiFrame*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

void registerFrameClass() {
    // On a 64-bit build the digits are the low 32 bits of the module handle.
    const auto handleBits = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(moduleHandle));
    std::snprintf(frameClassName, sizeof(frameClassName), "Plugin%08x", handleBits);
    WNDCLASSA wc{};
    // No CS_DBLCLKS: a double click arrives as two button-downs. No redraw styles either: a
    // resize does not invalidate the window.
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = &GuiFrame::frameWindowProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = moduleHandle;
    wc.hIcon = nullptr;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = frameClassName;
    RegisterClassA(&wc);
}

}  // namespace

GuiFrame::GuiFrame(const GuiRect& bounds, HWND parentWindow, GuiEditorLink* editor)
    : GuiView(bounds),
      editor(editor),
      parentWindow(parentWindow) {
    if (parentWindow == nullptr) return;
    if (++frameClassUsers == 1) registerFrameClass();
    window =
        CreateWindowExA(0, frameClassName, "Window", WS_CHILD | WS_VISIBLE, 0, 0, bounds.width(),
                        bounds.height(), parentWindow, nullptr, moduleHandle, nullptr);
    // The pointer form: a 32-bit window long would cut a 64-bit frame pointer.
    if (window != nullptr)
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // A frame without a window keeps its count: the class stays until the library goes.
    countsAsClassUser = window != nullptr;
    if (window != nullptr) registerDropTarget();
}

GuiFrame::~GuiFrame() {
    revokeDropTarget();
    removeAllChildren(true);
    if (backdrop != nullptr) backdrop->release();
    backdrop = nullptr;
    if (window != nullptr) {
        // Its destroy message now finds no frame and gets default processing.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
        window = nullptr;
    }
    // Counted on both paths: also when the host destroyed its window, and with it ours, first.
    if (countsAsClassUser && --frameClassUsers == 0) UnregisterClassA(frameClassName, moduleHandle);
}

// ---- Painting and routing ---------------------------------------------------------------

void GuiFrame::paint(GuiCanvas* canvas) {
    firstPaintPending = false;
    if (backdrop != nullptr && backdrop->bitmapHandle() != nullptr)
        backdrop->blit(*canvas, GuiRect{0, 0, backdrop->width(), backdrop->height()},
                       GuiPoint{0, 0});
    for (int32_t i = 0; i < childCount; ++i) {
        GuiView* child = children[i];
        // A full paint keeps every mark as it was: a marked child is painted again at the
        // next refresh.
        const bool marked = child->needsPaint();
        child->paint(canvas);
        child->markNeedsPaint(marked);
    }
    if (modalChild != nullptr) modalChild->paint(canvas);
}

void GuiFrame::paintIfDirty(GuiCanvas* canvas) {
    if (!windowAlive) return;
    if (modalChild != nullptr) {
        modalChild->paintIfDirty(canvas);
    } else if (needsPaint()) {
        paint(canvas);
        markNeedsPaint(false);
    } else {
        // The full paint draws each child over the ones before it, so a child painted here is
        // followed by the later ones it overlaps; otherwise the refresh would leave them covered
        // where the full paint shows them.
        std::vector<GuiRect> painted;
        for (int32_t i = 0; i < childCount; ++i) {
            GuiView* child = children[i];
            if (child->needsPaint()) {
                child->paintIfDirty(canvas);
            } else if (std::any_of(painted.begin(), painted.end(), [child](const GuiRect& r) {
                           return r.overlaps(child->bounds);
                       })) {
                child->paint(canvas);
                child->markNeedsPaint(false);
            } else {
                continue;
            }
            painted.push_back(child->bounds);
        }
    }
}

void GuiFrame::onMouseDown(GuiCanvas* canvas, const GuiPoint& where) {
    if (modalChild != nullptr) {
        if (modalChild->bounds.contains(where)) modalChild->onMouseDown(canvas, where);
        return;
    }
    for (int32_t i = childCount - 1; i >= 0; --i) {
        GuiView* child = children[i];
        if (child->isClickable() && child->bounds.contains(where)) {
            child->onMouseDown(canvas, where);
            return;
        }
    }
}

bool GuiFrame::acceptDrop(void** items, int32_t count, GuiDropKind kind, const GuiPoint& point) {
    if (modalChild != nullptr) return false;
    // A child that declines does not stop the walk: the next lower one is offered the drop.
    for (int32_t i = childCount - 1; i >= 0; --i) {
        GuiView* child = children[i];
        if (child->isClickable() && child->bounds.contains(point) &&
            child->acceptDrop(items, count, kind, point))
            return true;
    }
    return false;
}

bool GuiFrame::turnWheel(GuiCanvas*, const GuiPoint&, float distance) {
    // The host reports wheel turns without a position: the cursor decides.
    GuiPoint where;
    cursorLocation(where);
    GuiView* target = nullptr;
    for (int32_t i = childCount - 1; i >= 0 && target == nullptr; --i)
        if (children[i] != nullptr && children[i]->bounds.contains(where)) target = children[i];
    if (target == nullptr) return false;
    bool used = false;
    HDC dc = GetDC(window);
    {
        GuiCanvas canvas(dc, window);
        cursorLocation(where);
        used = target->turnWheel(&canvas, where, distance);
    }
    ReleaseDC(window, dc);
    return used;
}

bool GuiFrame::wheelAt(const GuiPoint& where, float distance) {
    // A shown diagram covers the panel: it takes the turn, and what it covers does not move.
    GuiView* target = modalChild;
    for (int32_t i = childCount - 1; i >= 0 && target == nullptr; --i)
        if (children[i]->isClickable() && children[i]->bounds.contains(where)) target = children[i];
    if (target == nullptr) return false;
    bool used = false;
    withWindowCanvas([&](GuiCanvas* canvas) { used = target->turnWheel(canvas, where, distance); });
    return used || target == modalChild;
}

// ---- The child list ------------------------------------------------------------------------

bool GuiFrame::addChild(GuiView* view) {
    if (childCount == childCapacity) {
        if (childCapacity > INT32_MAX - 10) return false;
        GuiView** grown = new (std::nothrow) GuiView*[childCapacity + 10];
        if (grown == nullptr) return false;
        for (int32_t i = 0; i < childCount; ++i) grown[i] = children[i];
        delete[] children;
        children = grown;
        childCapacity += 10;
    }
    children[childCount++] = view;
    view->ownerFrame = this;
    view->attachedTo(this);
    return true;
}

bool GuiFrame::removeChild(GuiView* view, bool release) {
    for (int32_t i = 0; i < childCount; ++i) {
        if (children[i] != view) continue;
        for (int32_t j = i; j + 1 < childCount; ++j) children[j] = children[j + 1];
        children[--childCount] = nullptr;
        // Taken out of the list first, so that nothing the view does on its way out sees it
        // there any more.
        view->detachedFrom(this);
        if (release) view->release();
        break;
    }
    return true;
}

bool GuiFrame::removeAllChildren(bool release) {
    if (children == nullptr) return true;
    for (int32_t i = 0; i < childCount; ++i) {
        GuiView* child = children[i];
        children[i] = nullptr;
        if (child == nullptr) continue;
        child->detachedFrom(this);
        if (release) child->release();
    }
    delete[] children;
    children = nullptr;
    childCount = 0;
    childCapacity = 0;
    return true;
}

bool GuiFrame::hasChild(GuiView* view) {
    for (int32_t i = 0; i < childCount; ++i)
        if (children[i] == view) return true;
    return false;
}

GuiView* GuiFrame::childAt(int32_t index) const {
    return index >= 0 && index < childCount ? children[index] : nullptr;
}

bool GuiFrame::setModalChild(GuiView* view) {
    if (view != nullptr && modalChild != nullptr) return false;
    if (modalChild != nullptr) modalChild->detachedFrom(this);
    modalChild = view;
    if (view != nullptr) view->attachedTo(this);
    return true;
}

// ---- Frame operations ----------------------------------------------------------------------

void GuiFrame::setBackdrop(GuiBitmap* bitmap) {
    // The new one is retained before the old one is released: setting again the bitmap whose
    // only reference the frame holds must not free it on the way.
    if (bitmap != nullptr) bitmap->retain();
    if (backdrop != nullptr) backdrop->release();
    backdrop = bitmap;
}

template <typename Draw> void GuiFrame::withWindowCanvas(Draw draw) {
    if (window == nullptr) return;
    HDC dc = GetDC(window);
    if (dc == nullptr) return;
    {
        GuiCanvas canvas(dc, window);
        draw(&canvas);
    }
    ReleaseDC(window, dc);
}

void GuiFrame::paintNow(GuiView* view) {
    GuiView* target = view != nullptr && hasChild(view) ? view : this;
    withWindowCanvas([target](GuiCanvas* canvas) { target->paint(canvas); });
}

void GuiFrame::idleRefresh() {
    if (!windowAlive || firstPaintPending) return;
    if (modalChild == nullptr && !needsPaint()) {
        bool anyMarked = false;
        for (int32_t i = 0; i < childCount && !anyMarked; ++i)
            anyMarked = children[i]->needsPaint();
        if (!anyMarked) return;
    }
    withWindowCanvas([this](GuiCanvas* canvas) { paintIfDirty(canvas); });
}

bool GuiFrame::cursorLocation(GuiPoint& out) {
    POINT cursor{};
    GetCursorPos(&cursor);
    out = GuiPoint{cursor.x, cursor.y};
    if (window != nullptr) {
        RECT r{};
        GetWindowRect(window, &r);
        out.x -= r.left;
        out.y -= r.top;
    }
    return true;
}

void GuiFrame::notifyEditStart(int32_t parameterIndex) {
    if (editor != nullptr) editor->announceEditStart(parameterIndex);
}

int32_t GuiFrame::notifyEditEnd(int32_t parameterIndex) {
    return editor != nullptr ? editor->announceEditEnd(parameterIndex) : 0;
}

// ---- Drop target ---------------------------------------------------------------------------

void GuiFrame::registerDropTarget() {
    GuiDropTarget* target = new (std::nothrow) GuiDropTarget(this);
    if (target == nullptr) return;
    if (FAILED(RegisterDragDrop(window, target))) {
        // Nobody took the reference that would have ended it: it ends here.
        target->AddRef();
        target->Release();
        return;
    }
    dropTarget = target;
    dropRegistered = true;
}

void GuiFrame::revokeDropTarget() {
    // OLE may hold a reference of its own during a drag, so revoking need not end the
    // target: it must not deliver to this frame any more.
    if (dropTarget != nullptr) dropTarget->forgetFrame();
    if (dropRegistered && window != nullptr) RevokeDragDrop(window);
    dropRegistered = false;
    dropTarget = nullptr;
}

// ---- The window procedure --------------------------------------------------------------------

LRESULT CALLBACK GuiFrame::frameWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    GuiFrame* frame = frameOf(hwnd);
    if (frame == nullptr) return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_DESTROY:
        // The host destroyed its window, and ours with it, before the frame: the frame must
        // not destroy the handle again later, nor anything reusing it.
        frame->windowAlive = false;
        frame->parentWindow = nullptr;
        frame->revokeDropTarget();
        frame->window = nullptr;
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_PAINT: {
        if (GetUpdateRect(hwnd, nullptr, FALSE) == 0) break;
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(hwnd, &ps);
        {
            GuiCanvas canvas(dc, hwnd);
            frame->paint(&canvas);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        HDC dc = GetDC(hwnd);
        {
            GuiCanvas canvas(dc, hwnd);
            const GuiPoint where{static_cast<int32_t>(LOWORD(lParam)),
                                 static_cast<int32_t>(HIWORD(lParam))};
            frame->onMouseDown(&canvas, where);
        }
        ReleaseDC(hwnd, dc);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        // The point is the cursor's on the screen; one notch is one step of the view's wheel.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(hwnd, &p);
        const float notches =
            static_cast<float>(GET_WHEEL_DELTA_WPARAM(wParam)) / static_cast<float>(WHEEL_DELTA);
        if (frame->wheelAt(GuiPoint{p.x, p.y}, notches)) return 0;
        break;
    }
    default: break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
