/*
 * Keeps one record per window in a map that owns it, while the parent pointers, child lists and
 * top-level list are plain pointers into that map, so linking and map membership must change
 * together. Rectangles are relative to the parent: positions are summed up the chain, and hit
 * testing subtracts them on the way down. Painting goes from invalidate, which grows a single
 * bounding rectangle per window, through nextToPaint, which picks a marked window but leaves the
 * mark, to validate, which shrinks or drops it.
 */
#include "WindowTree.h"

#include <algorithm>

#include "Rects.h"
#include "WindowClass.h"

WindowTree& WindowTree::instance() {
    static WindowTree* tree = new WindowTree;  // outlives every other module's exit code
    return *tree;
}

Window* WindowTree::find(HWND hwnd) const {
    auto it = windows.find(hwnd);
    return it == windows.end() ? nullptr : it->second.get();
}

Window* WindowTree::add(std::shared_ptr<WindowClass> windowClass, Window* parent, RECT rect,
                        DWORD style) {
    auto w = std::make_unique<Window>();
    w->handle = reinterpret_cast<HWND>(nextHandle);
    nextHandle += 4;
    w->windowClass = std::move(windowClass);
    w->proc = w->windowClass->proc;
    // Counted here and given back in erase and clear; the three must stay balanced.
    w->windowClass->liveWindows++;
    w->parent = parent;
    w->rect = rect;
    w->style = style;
    w->owner = std::this_thread::get_id();
    w->extraBytes.assign(static_cast<size_t>(w->windowClass->windowExtraBytes), 0);
    // A child's surface stays null; setRect and target rely on that and go to the top-level record
    // for pixels.
    if (!parent) w->surface = std::make_unique<Surface>(w->width(), w->height());
    Window* raw = w.get();
    auto& siblings = parent ? parent->children : topLevels_;
    siblings.insert(siblings.begin(), raw);
    windows[raw->handle] = std::move(w);
    return raw;
}

// The record dies on the last line, so everything that reads it comes before. A child left behind
// would keep a parent pointer to freed memory.
void WindowTree::erase(Window* w) {
    auto& siblings = w->parent ? w->parent->children : topLevels_;
    std::erase(siblings, w);
    if (focus == w->handle) focus = nullptr;
    w->windowClass->liveWindows--;
    windows.erase(w->handle);
}

std::vector<HWND> WindowTree::allHandles() const {
    std::vector<HWND> out;
    for (const auto& [h, w] : windows) out.push_back(h);
    return out;
}

void WindowTree::clear() {
    // The counts drop while the records still exist. nextHandle is not reset, so handles from
    // before stay unknown to find.
    for (auto& [h, w] : windows) w->windowClass->liveWindows--;
    windows.clear();
    topLevels_.clear();
    focus = nullptr;
}

Window* WindowTree::topLevelOf(Window* w) {
    while (w && w->parent) w = w->parent;
    return w;
}

bool WindowTree::shownOnScreen(const Window* w) {
    for (; w; w = w->parent)
        if (!w->visible()) return false;
    return true;
}

POINT WindowTree::screenOrigin(const Window* w) {
    POINT p{0, 0};
    for (; w; w = w->parent) {
        p.x += w->rect.left;
        p.y += w->rect.top;
    }
    return p;
}

RECT WindowTree::screenRect(const Window* w) {
    const POINT o = screenOrigin(w);
    return RECT{o.x, o.y, o.x + w->width(), o.y + w->height()};
}

void WindowTree::setRect(Window* w, RECT rect) {
    // Compared before the new rectangle is stored, since width() and height() follow it. A mere
    // move leaves the surface alone.
    const bool resized =
        rect.right - rect.left != w->width() || rect.bottom - rect.top != w->height();
    w->rect = rect;
    if (resized && w->surface) w->surface->resize(w->width(), w->height());
}

Window* WindowTree::windowAt(POINT screen) const { return windowAtIn(topLevels_, screen); }

Window* WindowTree::windowAtIn(const std::vector<Window*>& siblings, POINT local) const {
    for (Window* w : siblings) {
        // A hidden or disabled window is passed over with all its children, and the search goes on
        // to the siblings behind it.
        if (!w->visible() || (w->style & WS_DISABLED) || !rectHolds(w->rect, local)) continue;
        const POINT inner{local.x - w->rect.left, local.y - w->rect.top};
        Window* deeper = windowAtIn(w->children, inner);
        return deeper ? deeper : w;
    }
    return nullptr;
}

void WindowTree::invalidate(Window* w, const RECT* rect, bool erase) {
    RECT r = intersectRect(rect ? *rect : w->clientRect(), w->clientRect());
    if (rectEmpty(r)) return;
    // An old rectangle counts only while hasUpdate is set; otherwise it is stale and gets
    // replaced.
    w->update = w->hasUpdate ? unionRect(w->update, r) : r;
    w->hasUpdate = true;
    w->erasePending = w->erasePending || erase;
    for (Window* c : w->children) {
        if (!c->visible()) continue;
        // With r (0,0,50,50) and a child at (30,30,80,80), the overlap (30,30,50,50) becomes
        // (0,0,20,20) in the child's coordinates.
        const RECT inChild = offsetRect(intersectRect(r, c->rect), -c->rect.left, -c->rect.top);
        if (!rectEmpty(inChild)) invalidate(c, &inChild, erase);
    }
}

void WindowTree::validate(Window* w, const RECT* rect) {
    if (!w->hasUpdate) return;
    if (!rect) {
        w->hasUpdate = false;
        w->erasePending = false;
        return;
    }
    RECT& u = w->update;
    const RECT& v = *rect;
    const bool coversX = v.left <= u.left && v.right >= u.right;
    const bool coversY = v.top <= u.top && v.bottom >= u.bottom;
    if (coversX && coversY) {
        w->hasUpdate = false;
        w->erasePending = false;
        return;
    }
    // A band across the whole width (or height) that touches an edge cuts that edge back.
    if (coversX) {
        // Update (0,0,100,100) less (0,0,100,30) leaves (0,30,100,100). A band from 40 to 60
        // touches neither edge and changes nothing, as one rectangle cannot hold the two remaining
        // pieces.
        if (v.top <= u.top && v.bottom > u.top)
            u.top = v.bottom;
        else if (v.bottom >= u.bottom && v.top < u.bottom)
            u.bottom = v.top;
    } else if (coversY) {
        if (v.left <= u.left && v.right > u.left)
            u.left = v.right;
        else if (v.right >= u.right && v.left < u.right)
            u.right = v.left;
    }
    if (rectEmpty(u)) {
        w->hasUpdate = false;
        w->erasePending = false;
    }
}

Window* WindowTree::nextToPaint(std::thread::id thread, HWND filter) const {
    if (filter) {
        Window* w = find(filter);
        return w && w->owner == thread && w->hasUpdate && shownOnScreen(w) ? w : nullptr;
    }
    return nextToPaintIn(topLevels_, thread, filter);
}

Window* WindowTree::nextToPaintIn(const std::vector<Window*>& siblings, std::thread::id thread,
                                  HWND filter) const {
    for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) {
        Window* w = *it;
        if (!w->visible()) continue;
        // The owner is tested per window and does not stop the descent, so a child is found even
        // under another thread's window.
        if (w->owner == thread && w->hasUpdate) return w;
        if (Window* c = nextToPaintIn(w->children, thread, filter)) return c;
    }
    return nullptr;
}

bool WindowTree::target(Window* w, Surface** surface, POINT* origin, RECT* clip) {
    if (!w || !shownOnScreen(w)) return false;
    // The top-level surface holds its client area, so the top-level window's own position
    // drops out; each child adds its offset and is cut by every ancestor. Called for every
    // drawing operation, so it walks the chain twice rather than allocate.
    Window* top = topLevelOf(w);
    POINT o{0, 0};
    for (Window* c = w; c != top; c = c->parent) {
        o.x += c->rect.left;
        o.y += c->rect.top;
    }
    RECT visible = top->clientRect();
    POINT at = o;  // surface position of c's client origin
    for (Window* c = w; c != top; c = c->parent) {
        // In a 200x100 top-level, a child at (40,0,100,20) inside a pane at (10,10,60,60) has
        // origin (50,10); its own (50,10,110,30) is cut by the pane to (50,10,60,30).
        visible = intersectRect(visible, RECT{at.x, at.y, at.x + c->width(), at.y + c->height()});
        at.x -= c->rect.left;
        at.y -= c->rect.top;
    }
    if (surface) *surface = top->surface.get();
    if (origin) *origin = o;
    if (clip) *clip = visible;
    // A window wholly cut away by its ancestors still yields true, with an empty clip.
    return true;
}
