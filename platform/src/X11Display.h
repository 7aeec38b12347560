// The backend that shows the desktop's windows on an X server: one X window per top-level
// window and, inside it, one X window per child window, stacked as the desktop's z-order.
// The family still draws into the top-level surface (as on the headless desktop); each X
// window gets the changed part of the surface it shows, through shared memory where the
// server offers it and as plain images otherwise. The server's pointer, buttons and keys
// are the desktop's input.
#pragma once

#include <memory>
#include <string>

#include "DisplayBackend.h"

class X11Display : public DisplayBackend {
public:
    // [ui] A connection to the named display (null: $DISPLAY), or null
    // when it cannot be opened or shows a visual the layer cannot draw (*why says which).
    // Without allowSharedMemory every update goes as a plain image.
    static std::unique_ptr<X11Display> open(const char* displayName, bool allowSharedMemory,
                                            std::string* why);
    ~X11Display() override;
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    void present(HWND window, const Surface& surface, RECT screenRect) override;
    void arrange(HWND window, const std::vector<Pane>& children) override;
    bool showsChildren() const override { return true; }
    void withdraw(HWND window) override;
    void embed(HWND window, unsigned long parent) override;
    unsigned long nativeWindow(HWND window) override;
    bool nextInput(InputEvent* out) override;
    int inputDescriptor() const override;

    // [any] Updates go through shared memory (false before the first window shows).
    bool usesSharedMemory() const;
    // [any] The connection broke (the server went away): every call above does nothing
    // from then on, and Xlib does not end the process.
    bool lost() const override;
    // [ui] Requests sent to the server so far.
    unsigned long long requestCount() const;

private:
    // The connection and its windows; kept out of this header, whose includers know the
    // desktop's Window, not the server's.
    struct TopWindow;
    struct Place;
    struct State;
    explicit X11Display(std::unique_ptr<State> state);
    std::unique_ptr<State> state;
};
