// The X windows of one top-level window's children: one for each child, inside its parent's,
// created, moved, mapped, restacked and destroyed as the desktop's windows are, with the
// part of the top-level surface each one shows.
#pragma once

#include <X11/Xlib.h>

#include <map>
#include <vector>

#include "DisplayBackend.h"
#include "X11Connection.h"

class X11Panes {
public:
    struct PaneWindow {
        ::Window xwindow = 0;
        HWND parent = nullptr;
        RECT rect{0, 0, 0, 0};  // in the parent's client coordinates, as the server has it
        bool mapped = false;
        POINT origin{0, 0};     // its client origin on the top-level window's surface
        RECT area{0, 0, 0, 0};  // the part of that surface it shows; empty while not viewable
    };
    // What arranging or placing changed beyond the server's windows.
    struct Changes {
        RECT lost{0, 0, 0, 0};  // parts of the surface to push again
        bool grabGone = false;  // the window holding the pointer went or no longer shows
    };

    explicit X11Panes(X11Connection& connection) : x(connection) {}

    // The children as the desktop has them now (parents first); kept for a window not shown
    // yet, whose children appear with it.
    void describe(const std::vector<DisplayBackend::Pane>& children) { family = children; }
    // The server's windows made to match the family inside the top-level X window, whose
    // surface is `whole`.
    Changes arrange(HWND top, ::Window topX, RECT whole, HWND grabbing);
    // Each child's origin and shown part on the surface again (after the surface resized).
    Changes place(HWND top, RECT whole, HWND grabbing);
    // Forgets the windows (the server destroys them with their top-level one).
    void clear();

    const std::map<HWND, PaneWindow>& windows() const { return windows_; }
    // Whether a shown child of parent covers the whole part (it is the one to draw it).
    bool childCovers(HWND parent, RECT part) const;

private:
    void restack();

    X11Connection& x;
    std::vector<DisplayBackend::Pane> family;    // as the desktop last described it
    std::map<HWND, PaneWindow> windows_;         // their X windows
    std::map<HWND, std::vector<HWND>> stacking;  // each parent's children as last restacked
};
