#include "X11Connection.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace {
// Xlib reports protocol errors through one process-wide handler; the default one exits the
// process. Ours records the error so that a failed request (a refused shared-memory
// attachment, a window already gone) is a result, not the end of the program.
// Errors of other connections (a toolkit's in the same process, when the layer lives inside
// another program) go on to the handler that was there before ours.
std::atomic<int> lastXError{0};
std::atomic<Display*> watchedDisplay{nullptr};
XErrorHandler previousErrorHandler = nullptr;
int recordXError(Display* display, XErrorEvent* e) {
    if (display != watchedDisplay.load() && previousErrorHandler)
        return previousErrorHandler(display, e);
    lastXError.store(e->error_code);
    return 0;
}

// A broken connection (the server went away) goes first to the process-wide I/O error
// handler, whose default prints and ends the process, then to the connection's exit handler.
// For our connection the first says nothing and the second marks it lost, so the program
// decides how to end. Other connections keep the handler they had.
XIOErrorHandler previousIOErrorHandler = nullptr;
int quietIOError(Display* display) {
    if (display == watchedDisplay.load() || !previousIOErrorHandler) return 0;
    return previousIOErrorHandler(display);
}

const char* visualName(int visualClass) {
    switch (visualClass) {
    case StaticGray: return "StaticGray";
    case GrayScale: return "GrayScale";
    case StaticColor: return "StaticColor";
    case PseudoColor: return "PseudoColor";
    case TrueColor: return "TrueColor";
    case DirectColor: return "DirectColor";
    default: return "unknown";
    }
}
}  // namespace

X11Connection::Channel X11Connection::channelOf(unsigned long mask) {
    Channel c{0, 0};
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++c.shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++c.bits;
    }
    c.bits = std::min(c.bits, 8);
    return c;
}

std::unique_ptr<X11Connection> X11Connection::open(const char* displayName, std::string* why) {
    const std::string named = displayName && *displayName ? displayName : "$DISPLAY";
    // Device polls may come from any thread: the display's own lock orders every call on this
    // connection, so Xlib's thread setup (which must come before a host's first Xlib call) is
    // not asked for here.
    std::unique_ptr<X11Connection> c(new X11Connection);
    c->display = XOpenDisplay(displayName && *displayName ? displayName : nullptr);
    if (!c->display) {
        *why = "the X display " + named + " cannot be opened";
        return nullptr;
    }
    watchedDisplay.store(c->display);
    const XErrorHandler beforeErrors = XSetErrorHandler(recordXError);
    if (beforeErrors != recordXError) previousErrorHandler = beforeErrors;
    const XIOErrorHandler before = XSetIOErrorHandler(quietIOError);
    if (before != quietIOError) previousIOErrorHandler = before;
    XSetIOErrorExitHandler(c->display, markLost, c.get());
    c->screen = DefaultScreen(c->display);
    c->root = RootWindow(c->display, c->screen);
    c->visual = DefaultVisual(c->display, c->screen);
    c->depth = DefaultDepth(c->display, c->screen);
    // Surfaces are 8 bits a channel; true colour of 16 or 32 bits a pixel is drawn, anything
    // else is refused with its name.
    int formats = 0;
    XPixmapFormatValues* list = XListPixmapFormats(c->display, &formats);
    int bitsPerPixel = 0;
    for (int i = 0; list && i < formats; ++i)
        if (list[i].depth == c->depth) bitsPerPixel = list[i].bits_per_pixel;
    if (list) XFree(list);
    if (c->visual->c_class != TrueColor || c->depth < 15 || c->depth > 32 ||
        (bitsPerPixel != 16 && bitsPerPixel != 32)) {
        *why = "the X display " + named + " shows a " + visualName(c->visual->c_class) +
               " visual of depth " + std::to_string(c->depth) + " (" +
               std::to_string(bitsPerPixel) +
               " bits a pixel); only TrueColor of 16 or 32 bits a pixel is drawn";
        return nullptr;
    }
    c->bitsPerPixel_ = bitsPerPixel;
    c->red = channelOf(c->visual->red_mask);
    c->green = channelOf(c->visual->green_mask);
    c->blue = channelOf(c->visual->blue_mask);
    c->plainLayout = bitsPerPixel == 32 && c->red.shift == 16 && c->green.shift == 8 &&
                     c->blue.shift == 0 && c->red.bits == 8 && c->green.bits == 8 &&
                     c->blue.bits == 8;
    c->gc = XCreateGC(c->display, c->root, 0, nullptr);
    c->protocols = XInternAtom(c->display, "WM_PROTOCOLS", False);
    c->deleteWindow = XInternAtom(c->display, "WM_DELETE_WINDOW", False);
    c->netWmName = XInternAtom(c->display, "_NET_WM_NAME", False);
    c->utf8String = XInternAtom(c->display, "UTF8_STRING", False);
    c->netWmPid = XInternAtom(c->display, "_NET_WM_PID", False);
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
    return red.place((p >> 16) & 0xFFu) | green.place((p >> 8) & 0xFFu) | blue.place(p & 0xFFu);
}
