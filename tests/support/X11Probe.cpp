/*
 * Works on an X server through a connection the caller owns: it finds a window by polling the
 * children of the root, posts a close message to a window, and copies pixels back as plain
 * integers. Each function calls XSync, so the server has handled what was buffered on that
 * connection before a result is read or the call returns.
 */
#include "tests/support/X11Probe.h"

#include <X11/Xutil.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {
Window findNow(Display* display, const char* prefix) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    XSync(display, False);
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            // Comparing just the prefix's length gives a starts-with test; an empty prefix takes
            // the first child that has a name.
            if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}
}  // namespace

Window findTopLevel(Display* display, const char* prefix, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (Window w = findNow(display, prefix)) return w;
        // The deadline is checked after a search, so a timeout of 0 still looks once.
        if (std::chrono::steady_clock::now() >= deadline) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void sendCloseRequest(Display* display, Window window) {
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // With format 32 Xlib reads the data as longs, even where a long has 64 bits.
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &close);
    XSync(display, False);
}

std::vector<uint32_t> serverPixels(Display* display, Window window, int width, int height) {
    XSync(display, False);
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    std::vector<uint32_t> out;
    if (!image) return out;
    out.reserve(static_cast<size_t>(width) * height);
    // Pixel (x, y) lands at y * width + x; the mask turns 0xFF102030 into 0x00102030.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu);
    XDestroyImage(image);
    return out;
}
