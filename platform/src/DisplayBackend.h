// The seam between the desktop and whatever shows it. The desktop hands a backend each
// top-level window's surface after painting, tells it how the window's children lie, and
// takes the input the backend gathered. Headless is the default; the X11 backend shows the
// windows on an X server.
#pragma once

#include <vector>

#include "Surface.h"

class DisplayBackend {
public:
    struct InputEvent {
        enum class Kind {
            move,    // the cursor went to `to`
            key,     // `key` (virtual key or mouse button) went up or down
            expose,  // part of `window` (client coordinates in `area`) must be painted again
            close,   // the user asked `window` to close
            wheel,   // the wheel turned by `delta` (WHEEL_DELTA a notch) with the cursor at `to`
        };
        Kind kind = Kind::move;
        POINT to{0, 0};         // screen position, for a move
        int key = 0;            // for a key
        bool down = false;      // for a key
        bool silent = false;    // a key whose state the device reported without a press or
                                // release of its own (a modifier seen in a button's state)
        int delta = 0;          // for the wheel
        HWND window = nullptr;  // the window (top-level or child) the event belongs to, if any
        RECT area{0, 0, 0, 0};  // for an exposure
    };
    // One child window of a top-level window's family.
    struct Pane {
        HWND window = nullptr;
        HWND parent = nullptr;  // the top-level window or another child
        RECT rect{0, 0, 0, 0};  // in the parent's client coordinates
        bool visible = false;   // its own visibility; it shows when its ancestors do too
    };

    virtual ~DisplayBackend() = default;
    // [ui] The window's surface changed; it sits at screenRect.
    virtual void present(HWND window, const Surface& surface, RECT screenRect) = 0;
    // [ui] The children of a top-level window as they are now: parents
    // before their children, each parent's children topmost first.
    virtual void arrange(HWND window, const std::vector<Pane>& children) = 0;
    // [ui] Whether arrange is worth calling (the headless desktop composes
    // children into the surface and needs nothing more).
    virtual bool showsChildren() const { return false; }
    // [ui] The top-level window shows inside another program's window
    // (a native window of the device), from now on.
    virtual void embed(HWND window, unsigned long parent) {
        (void)window;
        (void)parent;
    }
    // [ui] The device's own handle of the top-level window's native
    // window, 0 when it has none.
    virtual unsigned long nativeWindow(HWND window) {
        (void)window;
        return 0;
    }
    // [ui] The window is hidden or destroyed.
    virtual void withdraw(HWND window) = 0;
    // [any] The next input event from the device, if any, in the order the device
    // reported them; reads what has arrived without asking the device anything.
    virtual bool nextInput(InputEvent* out) = 0;
    // [any] A descriptor that becomes readable when input arrives (-1: none).
    virtual int inputDescriptor() const { return -1; }
    // [any] The device went away: no more input comes.
    virtual bool lost() const { return false; }
};
