// The backend that shows the desktop's top-level windows on an X server: one X window per
// top-level window (its children are composed into its surface, as on the headless
// desktop), changed rectangles pushed through shared memory where the server offers it and
// as plain images otherwise, and the server's pointer, buttons and keys as the desktop's
// input.
#pragma once

#include <memory>

#include "DisplayBackend.h"

class X11Display : public DisplayBackend {
public:
    // User-interface thread. A connection to the named display (null: $DISPLAY), or null
    // when it cannot be opened. Without allowSharedMemory every update goes as a plain image.
    static std::unique_ptr<X11Display> open(const char* displayName, bool allowSharedMemory);
    ~X11Display() override;
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    void present(HWND window, const Surface& surface, RECT screenRect) override;
    void withdraw(HWND window) override;
    bool nextInput(InputEvent* out) override;
    void refreshDevices() override;

    // Any thread. Updates go through shared memory (false before the first window shows).
    bool usesSharedMemory() const;

private:
    struct Connection;
    explicit X11Display(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> c_;
};
