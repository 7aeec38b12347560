// The desktop's windows: the records behind the handles, their tree and z-order, their
// coordinates, update regions and hit testing. Sends no messages itself; the calls in the
// API files do that around it.
//
// Handles are numbers never reused, so a stale handle is refused, not followed.
#pragma once

#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Window.h"

class WindowTree {
public:
    // [ui; no lock] This and every member below (ui: the thread that creates the windows).
    static WindowTree& instance();

    // A live window (also while it is being destroyed), or null.
    Window* find(HWND hwnd) const;
    // A new record at the top of its siblings' z-order; top-level windows get a surface.
    Window* add(std::shared_ptr<WindowClass> windowClass, Window* parent, RECT rect, DWORD style);
    // Unlinks and deletes the record (its children must be gone already).
    void erase(Window* w);
    const std::vector<Window*>& topLevels() const { return topLevels_; }
    std::vector<HWND> allHandles() const;

    static Window* topLevelOf(Window* w);
    // The window and all its ancestors are visible.
    static bool shownOnScreen(const Window* w);
    // Screen position of the window's client origin.
    static POINT screenOrigin(const Window* w);
    static RECT screenRect(const Window* w);
    void setRect(Window* w, RECT rect);

    // Deepest visible, enabled window whose rectangle holds the screen point.
    Window* windowAt(POINT screen) const;

    // Adds to the update region (client coordinates; null: whole client), and to the parts
    // of visible children it covers.
    void invalidate(Window* w, const RECT* rect, bool erase);
    // Takes from the update region (null: all of it); the bounding rectangle shrinks only
    // where the validated part covers a whole side of it.
    static void validate(Window* w, const RECT* rect);
    // The next window of the thread, shown on screen, with a non-empty update region:
    // parents before children, lower siblings first. filter: only that window.
    Window* nextToPaint(std::thread::id thread, HWND filter) const;

    // Where drawing of the window lands; false when it is not shown on screen.
    static bool target(Window* w, Surface** surface, POINT* origin, RECT* clip);

    HWND focus = nullptr;
    SIZE screen{1920, 1080};

    // Forgets every window without messages (tests' fresh start).
    void clear();

private:
    Window* windowAtIn(const std::vector<Window*>& siblings, POINT local) const;
    Window* nextToPaintIn(const std::vector<Window*>& siblings, std::thread::id thread,
                          HWND filter) const;

    std::unordered_map<HWND, std::unique_ptr<Window>> windows;
    std::vector<Window*> topLevels_;  // z-order, topmost first
    uintptr_t nextHandle = 0x10010;
};
