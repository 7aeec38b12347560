// One window of the desktop: its place in the tree, its rectangle, its state and, for a
// top-level window, the surface its whole family draws into.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Surface.h"
#include "platform/Ole.h"
#include "platform/User.h"

struct WindowClass;

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> windowClass;  // kept alive while the window lives
    WNDPROC proc = nullptr;                    // starts as the class's; subclassing changes it
    Window* parent = nullptr;                  // null for a top-level window
    std::vector<Window*> children;             // z-order, topmost first
    RECT rect{0, 0, 0, 0};  // in the parent's client coordinates (screen for top-level)
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    HINSTANCE instance = nullptr;
    std::vector<unsigned char> extraBytes;
    std::string title;
    std::thread::id owner;

    bool hasUpdate = false;   // the update region is the bounding rectangle below
    RECT update{0, 0, 0, 0};  // client coordinates
    bool erasePending = false;

    IDropTarget* dropTarget = nullptr;  // one reference held while registered
    bool destroying = false;            // WM_DESTROY has been sent
    std::unique_ptr<Surface> surface;   // top-level windows only

    LONG width() const { return rect.right - rect.left; }
    LONG height() const { return rect.bottom - rect.top; }
    RECT clientRect() const { return RECT{0, 0, width(), height()}; }
    bool visible() const { return (style & WS_VISIBLE) != 0; }
};
