#include "X11Panes.h"

#include <algorithm>

#include "Rects.h"

namespace {
// A child's keys go on to its top-level window (where the desktop's focus rules apply); its
// pointer events come to it, in its own coordinates.
constexpr long paneEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
}  // namespace

X11Panes::Changes X11Panes::arrange(HWND top, ::Window topX, RECT whole, HWND grabbing) {
    Changes changes;
    std::map<HWND, HWND> wanted;  // window -> parent
    for (const DisplayBackend::Pane& p : family) wanted[p.window] = p.parent;
    std::vector<HWND> going;
    for (const auto& [hwnd, pane] : windows_) {
        const auto w = wanted.find(hwnd);
        if (w == wanted.end() || w->second != pane.parent) going.push_back(hwnd);
    }
    for (HWND hwnd : going) {
        const PaneWindow& pane = windows_[hwnd];
        // A window whose parent goes too goes with it on the server.
        if (std::find(going.begin(), going.end(), pane.parent) == going.end())
            XDestroyWindow(x.display, pane.xwindow);
        if (grabbing == hwnd) changes.grabGone = true;
        changes.lost = unionRect(changes.lost, pane.area);
        stacking.erase(hwnd);
    }
    for (HWND hwnd : going) windows_.erase(hwnd);
    for (const DisplayBackend::Pane& p : family) {
        ::Window parentX = topX;
        if (p.parent != top) {
            auto parent = windows_.find(p.parent);
            if (parent == windows_.end()) continue;  // listed out of order: not shown
            parentX = parent->second.xwindow;
        }
        const auto width = static_cast<unsigned>(std::max<LONG>(1, p.rect.right - p.rect.left));
        const auto height = static_cast<unsigned>(std::max<LONG>(1, p.rect.bottom - p.rect.top));
        auto [it, created] = windows_.try_emplace(p.window);
        PaneWindow& pane = it->second;
        if (created) {
            XSetWindowAttributes attributes{};
            attributes.background_pixel = WhitePixel(x.display, x.screen);
            attributes.event_mask = paneEvents;
            pane.xwindow = XCreateWindow(x.display, parentX, p.rect.left, p.rect.top, width, height,
                                         0, x.depth, InputOutput, x.visual,
                                         CWBackPixel | CWEventMask, &attributes);
            pane.parent = p.parent;
            pane.rect = p.rect;
        } else if (!sameRect(pane.rect, p.rect)) {
            XMoveResizeWindow(x.display, pane.xwindow, p.rect.left, p.rect.top, width, height);
            pane.rect = p.rect;
        }
        const bool show = p.visible && !rectEmpty(p.rect);
        if (show != pane.mapped) {
            if (show)
                XMapWindow(x.display, pane.xwindow);
            else
                XUnmapWindow(x.display, pane.xwindow);
            pane.mapped = show;
        }
    }
    restack();
    const Changes placed = place(top, whole, grabbing);
    changes.lost = unionRect(changes.lost, placed.lost);
    changes.grabGone = changes.grabGone || placed.grabGone;
    XFlush(x.display);
    return changes;
}

// The server's stacking of each parent's children follows the desktop's z-order.
void X11Panes::restack() {
    std::map<HWND, std::vector<HWND>> order;  // topmost first, as the family lists them
    for (const DisplayBackend::Pane& p : family)
        if (windows_.count(p.window)) order[p.parent].push_back(p.window);
    for (auto& [parent, children] : order) {
        std::vector<HWND>& last = stacking[parent];
        if (children == last) continue;
        last = children;
        if (children.size() < 2) continue;
        std::vector<::Window> xwindows;
        for (HWND c : children) xwindows.push_back(windows_[c].xwindow);
        XRestackWindows(x.display, xwindows.data(), static_cast<int>(xwindows.size()));
    }
}

// A part that moved, appeared or went is pushed again.
X11Panes::Changes X11Panes::place(HWND top, RECT whole, HWND grabbing) {
    Changes changes;
    for (const DisplayBackend::Pane& p : family) {
        auto it = windows_.find(p.window);
        if (it == windows_.end()) continue;
        PaneWindow& pane = it->second;
        POINT parentOrigin{0, 0};
        RECT parentArea = whole;
        if (p.parent != top) {
            const PaneWindow& parent = windows_[p.parent];  // placed before: parents first
            parentOrigin = parent.origin;
            parentArea = parent.area;
        }
        const POINT origin{parentOrigin.x + p.rect.left, parentOrigin.y + p.rect.top};
        const RECT own{0, 0, p.rect.right - p.rect.left, p.rect.bottom - p.rect.top};
        const RECT area = pane.mapped
                              ? intersectRect(parentArea, offsetRect(own, origin.x, origin.y))
                              : RECT{0, 0, 0, 0};
        if (!sameRect(area, pane.area) || origin.x != pane.origin.x || origin.y != pane.origin.y)
            changes.lost = unionRect(changes.lost, unionRect(area, pane.area));
        pane.origin = origin;
        pane.area = area;
        // The server ends a grab whose window no longer shows (an ancestor was hidden).
        if (grabbing == p.window && rectEmpty(area)) changes.grabGone = true;
    }
    return changes;
}

void X11Panes::clear() {
    windows_.clear();
    stacking.clear();
}

bool X11Panes::childCovers(HWND parent, RECT part) const {
    for (const auto& [child, pane] : windows_)
        if (pane.parent == parent && pane.mapped && rectHolds(pane.area, part)) return true;
    return false;
}
