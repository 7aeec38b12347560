#include "X11Display.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "InputState.h"
#include "platform/User.h"

namespace {
constexpr long windowEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask |
                              PointerMotionMask | KeyPressMask | KeyReleaseMask |
                              StructureNotifyMask;
constexpr unsigned pressMasks = Button1Mask | Button2Mask | Button3Mask;
constexpr size_t titleChars = 256;

// Xlib reports protocol errors through one process-wide handler; the default one exits the
// process. Ours records the error so that a failed request (a refused shared-memory
// attachment, a window already gone) is a result, not the end of the program.
std::atomic<int> lastXError{0};
int recordXError(Display*, XErrorEvent* e) {
    lastXError.store(e->error_code);
    return 0;
}

int buttonKey(unsigned button) {
    switch (button) {
    case Button1: return VK_LBUTTON;
    case Button2: return VK_MBUTTON;
    case Button3: return VK_RBUTTON;
    default: return 0;  // 4 and 5 are the wheel, 6 and 7 the sideways wheel: never a click
    }
}

unsigned buttonMask(unsigned button) {
    return button == Button1   ? Button1Mask
           : button == Button2 ? Button2Mask
           : button == Button3 ? Button3Mask
                               : 0u;
}

int virtualKeyOf(KeySym sym) {
    if (sym >= XK_a && sym <= XK_z) return static_cast<int>('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z) return static_cast<int>('A' + (sym - XK_A));
    if (sym >= XK_0 && sym <= XK_9) return static_cast<int>('0' + (sym - XK_0));
    switch (sym) {
    case XK_space: return VK_SPACE;
    case XK_Return:
    case XK_KP_Enter: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_BackSpace: return VK_BACK;
    case XK_Tab: return VK_TAB;
    case XK_Left: return VK_LEFT;
    case XK_Right: return VK_RIGHT;
    case XK_Up: return VK_UP;
    case XK_Down: return VK_DOWN;
    case XK_Shift_L:
    case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R: return VK_MENU;
    default: return 0;
    }
}

RECT unite(RECT a, RECT b) {
    if (a.right <= a.left || a.bottom <= a.top) return b;
    if (b.right <= b.left || b.bottom <= b.top) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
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

struct X11Display::Connection {
    // What one top-level window shows on the server.
    struct Shown {
        Window xwindow = 0;
        RECT screenRect{0, 0, 0, 0};
        int width = 0, height = 0;
        std::vector<uint32_t> sent;  // the surface's pixels as last pushed, for finding changes
        bool hasContent = false;
        RECT lost{0, 0, 0, 0};    // exposed on the server since the last push
        XImage* image = nullptr;  // width x height in the server's format
        XShmSegmentInfo shm{};
        bool shared = false;
        std::vector<uint32_t> plainPixels;  // the image's memory without shared memory
    };

    Display* display = nullptr;
    int screen = 0;
    Window root = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    Atom protocols = 0, deleteWindow = 0;
    bool shmAllowed = true;
    bool shmUsed = false;
    bool plainLayout = true;  // the server's pixels are 0x00RRGGBB like the surfaces'
    int redShift = 16, greenShift = 8, blueShift = 0;

    std::mutex mutex;  // every Xlib call on this connection, and the records below
    std::map<HWND, Shown> shown;
    std::deque<InputEvent> pending;
    HWND grabbing = nullptr;  // the window that holds the pointer while a button is down

    ~Connection() {
        for (auto& [hwnd, s] : shown) destroyWindow(s);
        if (gc) XFreeGC(display, gc);
        if (display) XCloseDisplay(display);
    }

    Shown* findX(Window xwindow, HWND* hwnd) {
        for (auto& [h, s] : shown)
            if (s.xwindow == xwindow) {
                *hwnd = h;
                return &s;
            }
        return nullptr;
    }

    uint32_t serverPixel(uint32_t p) const {
        if (plainLayout) return p;
        return (((p >> 16) & 0xFFu) << redShift) | (((p >> 8) & 0xFFu) << greenShift) |
               ((p & 0xFFu) << blueShift);
    }

    void releaseImage(Shown& s) {
        if (!s.image) return;
        if (s.shared) {
            XShmDetach(display, &s.shm);
            XSync(display, False);
            shmdt(s.shm.shmaddr);
        }
        s.image->data = nullptr;  // the memory is ours (or the segment's), not Xlib's
        XDestroyImage(s.image);
        s.image = nullptr;
        s.shared = false;
        s.plainPixels.clear();
    }

    // Shared memory when the server has it and takes the segment; a plain image otherwise.
    void makeImage(Shown& s) {
        releaseImage(s);
        if (shmAllowed && XShmQueryExtension(display)) {
            XImage* image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap,
                                            nullptr, &s.shm, static_cast<unsigned>(s.width),
                                            static_cast<unsigned>(s.height));
            if (image) {
                s.shm.shmid =
                    shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * s.height,
                           IPC_CREAT | 0600);
                void* at =
                    s.shm.shmid >= 0 ? shmat(s.shm.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
                if (at != reinterpret_cast<void*>(-1)) {
                    s.shm.shmaddr = image->data = static_cast<char*>(at);
                    s.shm.readOnly = False;
                    lastXError.store(0);
                    const bool attached = XShmAttach(display, &s.shm);
                    XSync(display, False);
                    // Marked for removal now: the segment goes when both sides let go of it.
                    shmctl(s.shm.shmid, IPC_RMID, nullptr);
                    if (attached && lastXError.load() == 0) {
                        s.image = image;
                        s.shared = true;
                        shmUsed = true;
                        return;
                    }
                    shmdt(at);
                } else if (s.shm.shmid >= 0) {
                    shmctl(s.shm.shmid, IPC_RMID, nullptr);
                }
                image->data = nullptr;
                XDestroyImage(image);
            }
        }
        s.plainPixels.assign(static_cast<size_t>(s.width) * s.height, 0u);
        s.image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                               reinterpret_cast<char*>(s.plainPixels.data()),
                               static_cast<unsigned>(s.width), static_cast<unsigned>(s.height), 32,
                               s.width * 4);
        shmUsed = false;
    }

    void destroyWindow(Shown& s) {
        releaseImage(s);
        if (s.xwindow) XDestroyWindow(display, s.xwindow);
        s.xwindow = 0;
    }

    void placeHints(const Shown& s) {
        // The desktop decides where and how large the window is; the window manager is told so.
        XSizeHints* hints = XAllocSizeHints();
        if (!hints) return;
        hints->flags = USPosition | PPosition | PMinSize | PMaxSize;
        hints->x = s.screenRect.left;
        hints->y = s.screenRect.top;
        hints->min_width = hints->max_width = std::max(1, s.width);
        hints->min_height = hints->max_height = std::max(1, s.height);
        XSetWMNormalHints(display, s.xwindow, hints);
        XFree(hints);
    }

    void create(Shown& s, const std::string& title, int width, int height, RECT screenRect) {
        s.width = width;
        s.height = height;
        s.screenRect = screenRect;
        XSetWindowAttributes attributes{};
        attributes.background_pixel = WhitePixel(display, screen);
        attributes.event_mask = windowEvents;
        s.xwindow = XCreateWindow(display, root, screenRect.left, screenRect.top,
                                  static_cast<unsigned>(std::max(1, width)),
                                  static_cast<unsigned>(std::max(1, height)), 0, depth, InputOutput,
                                  visual, CWBackPixel | CWEventMask, &attributes);
        XStoreName(display, s.xwindow, title.c_str());
        XSetWMProtocols(display, s.xwindow, &deleteWindow, 1);
        placeHints(s);
        makeImage(s);
        XMapWindow(display, s.xwindow);
    }

    // The bounding rectangle of the pixels that differ from what was pushed last.
    RECT changedArea(const Shown& s, const Surface& surface) const {
        if (!s.hasContent) return RECT{0, 0, s.width, s.height};
        int top = -1, bottom = -1, left = s.width, right = 0;
        for (int y = 0; y < s.height; ++y) {
            const uint32_t* now = surface.row(y);
            const uint32_t* was = s.sent.data() + static_cast<size_t>(y) * s.width;
            int x0 = 0;
            while (x0 < s.width && now[x0] == was[x0]) ++x0;
            if (x0 == s.width) continue;
            int x1 = s.width;
            while (x1 > x0 && now[x1 - 1] == was[x1 - 1]) --x1;
            if (top < 0) top = y;
            bottom = y + 1;
            left = std::min(left, x0);
            right = std::max(right, x1);
        }
        return top < 0 ? RECT{0, 0, 0, 0} : RECT{left, top, right, bottom};
    }

    void push(Shown& s, const Surface& surface, RECT area) {
        area = surface.clipped(area);
        if (area.right <= area.left || area.bottom <= area.top || !s.image) return;
        const int stride = s.image->bytes_per_line / 4;
        auto* pixels = reinterpret_cast<uint32_t*>(s.image->data);
        for (int y = area.top; y < area.bottom; ++y) {
            const uint32_t* from = surface.row(y);
            uint32_t* sent = s.sent.data() + static_cast<size_t>(y) * s.width;
            uint32_t* to = pixels + static_cast<size_t>(y) * stride;
            for (int x = area.left; x < area.right; ++x) {
                sent[x] = from[x];
                to[x] = serverPixel(from[x]);
            }
        }
        const auto w = static_cast<unsigned>(area.right - area.left);
        const auto h = static_cast<unsigned>(area.bottom - area.top);
        if (s.shared) {
            XShmPutImage(display, s.xwindow, gc, s.image, area.left, area.top, area.left, area.top,
                         w, h, False);
            // The next push writes the same memory: the server must have read it first.
            XSync(display, False);
        } else {
            XPutImage(display, s.xwindow, gc, s.image, area.left, area.top, area.left, area.top, w,
                      h);
            XFlush(display);
        }
    }

    void translate(const XEvent& e) {
        HWND hwnd = nullptr;
        Shown* s = findX(e.xany.window, &hwnd);
        if (!s) return;
        auto at = [s](int x, int y) {
            return POINT{s->screenRect.left + x, s->screenRect.top + y};
        };
        InputEvent out;
        out.window = hwnd;
        switch (e.type) {
        case ButtonPress:
        case ButtonRelease: {
            const int key = buttonKey(e.xbutton.button);
            if (!key) return;
            out.kind = InputEvent::Kind::move;
            out.to = at(e.xbutton.x, e.xbutton.y);
            pending.push_back(out);
            out.kind = InputEvent::Kind::key;
            out.key = key;
            out.down = e.type == ButtonPress;
            pending.push_back(out);
            if (e.type == ButtonPress && !grabbing) {
                // The pointer stays with this window until the last button is up, so a drag
                // that leaves it still reports where the pointer is.
                if (XGrabPointer(display, s->xwindow, False,
                                 ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                 GrabModeAsync, GrabModeAsync, None, None,
                                 e.xbutton.time) == GrabSuccess)
                    grabbing = hwnd;
            } else if (e.type == ButtonRelease && grabbing &&
                       (e.xbutton.state & pressMasks & ~buttonMask(e.xbutton.button)) == 0) {
                XUngrabPointer(display, e.xbutton.time);
                grabbing = nullptr;
            }
            return;
        }
        case MotionNotify:
            out.kind = InputEvent::Kind::move;
            out.to = at(e.xmotion.x, e.xmotion.y);
            pending.push_back(out);
            return;
        case KeyPress:
        case KeyRelease: {
            XKeyEvent copy = e.xkey;
            const int key = virtualKeyOf(XLookupKeysym(&copy, 0));
            if (!key) return;
            out.kind = InputEvent::Kind::key;
            out.key = key;
            out.down = e.type == KeyPress;
            pending.push_back(out);
            return;
        }
        case Expose:
            out.kind = InputEvent::Kind::expose;
            out.area = RECT{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
                            e.xexpose.y + e.xexpose.height};
            s->lost = unite(s->lost, out.area);
            pending.push_back(out);
            return;
        case ClientMessage:
            if (e.xclient.message_type == protocols &&
                static_cast<Atom>(e.xclient.data.l[0]) == deleteWindow) {
                out.kind = InputEvent::Kind::close;
                pending.push_back(out);
            }
            return;
        default: return;
        }
    }
};

std::unique_ptr<X11Display> X11Display::open(const char* displayName, bool allowSharedMemory) {
    // Device polls may come from any thread: our own lock orders every call on this
    // connection, so Xlib's thread setup (which must come before a host's first Xlib call) is
    // not asked for here.
    auto c = std::make_unique<Connection>();
    c->display = XOpenDisplay(displayName && *displayName ? displayName : nullptr);
    if (!c->display) return nullptr;
    XSetErrorHandler(recordXError);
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
    c->shmAllowed = allowSharedMemory;
    // A held key reports one press, not a press and release for each repeat.
    XkbSetDetectableAutoRepeat(c->display, True, nullptr);
    return std::unique_ptr<X11Display>(new X11Display(std::move(c)));
}

X11Display::X11Display(std::unique_ptr<Connection> connection) : c_(std::move(connection)) {}

X11Display::~X11Display() = default;

bool X11Display::usesSharedMemory() const {
    std::lock_guard lock(c_->mutex);
    return c_->shmUsed;
}

void X11Display::present(HWND window, const Surface& surface, RECT screenRect) {
    // Asked before the lock: the window procedure answers, and may itself poll the devices.
    char title[titleChars] = {};
    GetWindowTextA(window, title, static_cast<int>(sizeof title));

    std::lock_guard lock(c_->mutex);
    auto it = c_->shown.find(window);
    if (it == c_->shown.end()) {
        it = c_->shown.emplace(window, Connection::Shown{}).first;
        c_->create(it->second, title, surface.width, surface.height, screenRect);
    }
    Connection::Shown& s = it->second;
    if (s.width != surface.width || s.height != surface.height) {
        s.width = surface.width;
        s.height = surface.height;
        s.screenRect = screenRect;
        s.hasContent = false;
        c_->placeHints(s);
        XResizeWindow(c_->display, s.xwindow, static_cast<unsigned>(std::max(1, s.width)),
                      static_cast<unsigned>(std::max(1, s.height)));
        c_->makeImage(s);
    }
    if (s.screenRect.left != screenRect.left || s.screenRect.top != screenRect.top) {
        s.screenRect = screenRect;
        XMoveWindow(c_->display, s.xwindow, screenRect.left, screenRect.top);
    }
    s.screenRect = screenRect;
    if (!s.hasContent) s.sent.assign(static_cast<size_t>(s.width) * s.height, 0u);
    const RECT area = unite(c_->changedArea(s, surface), s.lost);
    s.hasContent = true;
    s.lost = RECT{0, 0, 0, 0};
    c_->push(s, surface, area);
}

void X11Display::withdraw(HWND window) {
    std::lock_guard lock(c_->mutex);
    auto it = c_->shown.find(window);
    if (it == c_->shown.end()) return;
    if (c_->grabbing == window) {
        XUngrabPointer(c_->display, CurrentTime);
        c_->grabbing = nullptr;
    }
    c_->destroyWindow(it->second);
    c_->shown.erase(it);
    XFlush(c_->display);
    // Input already read for the window has nowhere to go.
    std::erase_if(c_->pending, [window](const InputEvent& e) { return e.window == window; });
}

bool X11Display::nextInput(InputEvent* out) {
    std::lock_guard lock(c_->mutex);
    while (c_->pending.empty() && XPending(c_->display) > 0) {
        XEvent e;
        XNextEvent(c_->display, &e);
        if (e.type == MappingNotify) {
            XRefreshKeyboardMapping(&e.xmapping);
            continue;
        }
        c_->translate(e);
    }
    if (c_->pending.empty()) return false;
    *out = c_->pending.front();
    c_->pending.pop_front();
    return true;
}

void X11Display::refreshDevices() {
    std::lock_guard lock(c_->mutex);
    // Positions are measured from one of our windows, whose place on the desktop is known,
    // so a window manager that moved it changes nothing.
    const Connection::Shown* reference = nullptr;
    if (c_->grabbing && c_->shown.count(c_->grabbing))
        reference = &c_->shown[c_->grabbing];
    else if (!c_->shown.empty())
        reference = &c_->shown.begin()->second;
    Window rootReturn = 0, childReturn = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    if (!XQueryPointer(c_->display, reference ? reference->xwindow : c_->root, &rootReturn,
                       &childReturn, &rootX, &rootY, &x, &y, &mask))
        return;  // the pointer is on another screen
    InputState& input = InputState::instance();
    input.setCursor(reference ? POINT{reference->screenRect.left + x, reference->screenRect.top + y}
                              : POINT{rootX, rootY});
    input.setKey(VK_LBUTTON, (mask & Button1Mask) != 0);
    input.setKey(VK_MBUTTON, (mask & Button2Mask) != 0);
    input.setKey(VK_RBUTTON, (mask & Button3Mask) != 0);
    input.setKey(VK_SHIFT, (mask & ShiftMask) != 0);
    input.setKey(VK_CONTROL, (mask & ControlMask) != 0);
    input.setKey(VK_MENU, (mask & Mod1Mask) != 0);
}
