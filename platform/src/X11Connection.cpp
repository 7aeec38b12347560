#include "X11Connection.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>

namespace {
// Xlib reports protocol errors through one process-wide handler; the default one exits the
// process. Ours records the error so that a failed request (a refused shared-memory
// attachment, a window already gone) is a result, not the end of the program.
std::atomic<int> lastXError{0};
int recordXError(Display*, XErrorEvent* e) {
    lastXError.store(e->error_code);
    return 0;
}

// A broken connection (the server went away) goes first to the process-wide I/O error
// handler, whose default prints and ends the process, then to the connection's exit handler.
// For our connection the first says nothing and the second marks it lost, so the program
// decides how to end. Other connections keep the handler they had.
std::atomic<Display*> watchedDisplay{nullptr};
XIOErrorHandler previousIOErrorHandler = nullptr;
int quietIOError(Display* display) {
    if (display == watchedDisplay.load() || !previousIOErrorHandler) return 0;
    return previousIOErrorHandler(display);
}

// Where a channel's 8 bits sit in the server's pixel, from its mask.
int shiftOf(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}
}  // namespace

std::unique_ptr<X11Connection> X11Connection::open(const char* displayName) {
    // Device polls may come from any thread: the display's own lock orders every call on this
    // connection, so Xlib's thread setup (which must come before a host's first Xlib call) is
    // not asked for here.
    std::unique_ptr<X11Connection> c(new X11Connection);
    c->display = XOpenDisplay(displayName && *displayName ? displayName : nullptr);
    if (!c->display) return nullptr;
    XSetErrorHandler(recordXError);
    watchedDisplay.store(c->display);
    const XIOErrorHandler before = XSetIOErrorHandler(quietIOError);
    if (before != quietIOError) previousIOErrorHandler = before;
    XSetIOErrorExitHandler(c->display, markLost, c.get());
    c->screen = DefaultScreen(c->display);
    c->root = RootWindow(c->display, c->screen);
    c->visual = DefaultVisual(c->display, c->screen);
    c->depth = DefaultDepth(c->display, c->screen);
    // Surfaces are 8 bits a channel; a server that wants another pixel size is not served.
    int formats = 0;
    XPixmapFormatValues* list = XListPixmapFormats(c->display, &formats);
    int bitsPerPixel = 0;
    for (int i = 0; list && i < formats; ++i)
        if (list[i].depth == c->depth) bitsPerPixel = list[i].bits_per_pixel;
    if (list) XFree(list);
    if (c->visual->c_class != TrueColor || (c->depth != 24 && c->depth != 32) || bitsPerPixel != 32)
        return nullptr;
    c->redShift = shiftOf(c->visual->red_mask);
    c->greenShift = shiftOf(c->visual->green_mask);
    c->blueShift = shiftOf(c->visual->blue_mask);
    c->plainLayout = c->redShift == 16 && c->greenShift == 8 && c->blueShift == 0;
    c->gc = XCreateGC(c->display, c->root, 0, nullptr);
    c->protocols = XInternAtom(c->display, "WM_PROTOCOLS", False);
    c->deleteWindow = XInternAtom(c->display, "WM_DELETE_WINDOW", False);
    // A held key reports one press, not a press and release for each repeat.
    XkbSetDetectableAutoRepeat(c->display, True, nullptr);
    return c;
}

X11Connection::~X11Connection() {
    if (!display) return;
    if (watchedDisplay.load() == display) watchedDisplay.store(nullptr);
    if (gc) XFreeGC(display, gc);
    XCloseDisplay(display);
}

void X11Connection::markLost(Display*, void* connection) {
    static_cast<X11Connection*>(connection)->lost_.store(true);
}

int X11Connection::lastError() { return lastXError.load(); }

void X11Connection::clearError() { lastXError.store(0); }

uint32_t X11Connection::serverPixel(uint32_t p) const {
    if (plainLayout) return p;
    return (((p >> 16) & 0xFFu) << redShift) | (((p >> 8) & 0xFFu) << greenShift) |
           ((p & 0xFFu) << blueShift);
}
