// The seam between the desktop and whatever shows it. The desktop hands a backend each
// top-level window's surface after painting and takes the input the backend gathered.
// Headless is the only backend now; a real display would implement this interface.
#pragma once

#include "Surface.h"

class DisplayBackend {
public:
    struct InputEvent {
        bool isMove = false;
        POINT to{0, 0};  // screen position, for a move
        int key = 0;     // virtual key or mouse button, otherwise
        bool down = false;
    };

    virtual ~DisplayBackend() = default;
    // User-interface thread. The window's surface changed; it sits at screenRect.
    virtual void present(HWND window, const Surface& surface, RECT screenRect) = 0;
    // User-interface thread. The window is hidden or destroyed.
    virtual void withdraw(HWND window) = 0;
    // User-interface thread. The next input event from the device, if any.
    virtual bool nextInput(InputEvent* out) = 0;
};

// User-interface thread. The backend in use (headless unless another is installed).
DisplayBackend& displayBackend();
// User-interface thread, before any window exists. A backend that outlives the desktop;
// null puts the headless one back.
void installDisplayBackend(DisplayBackend* backend);
