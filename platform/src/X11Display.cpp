#include "X11Display.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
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
// A child's keys go on to its top-level window (where the desktop's focus rules apply); its
// pointer events come to it, in its own coordinates.
constexpr long paneEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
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

bool isEmpty(RECT r) { return r.right <= r.left || r.bottom <= r.top; }

RECT intersect(RECT a, RECT b) {
    const RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    return isEmpty(r) ? RECT{0, 0, 0, 0} : r;
}

bool holds(RECT outer, RECT inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

RECT offset(RECT r, POINT by) {
    return RECT{r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y};
}

bool sameRect(RECT a, RECT b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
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
    // A child window's own X window, inside its parent's.
    struct PaneWindow {
        Window xwindow = 0;
        HWND parent = nullptr;
        RECT rect{0, 0, 0, 0};  // in the parent's client coordinates, as the server has it
        bool mapped = false;
        POINT origin{0, 0};     // its client origin on the top-level window's surface
        RECT area{0, 0, 0, 0};  // the part of that surface it shows; empty while not viewable
    };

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
        std::vector<Pane> family;           // the children as the desktop last described them
        std::map<HWND, PaneWindow> panes;   // their X windows
        std::map<HWND, std::vector<HWND>> stacking;  // each parent's children as last restacked
    };

    // Where an X window of ours belongs: the desktop's window, its top-level record and the
    // window's client origin on that record's surface.
    struct Place {
        HWND window = nullptr;
        HWND top = nullptr;
        Shown* shown = nullptr;
        Window xwindow = 0;
        POINT origin{0, 0};
        POINT screen() const {
            return POINT{shown->screenRect.left + origin.x, shown->screenRect.top + origin.y};
        }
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

    std::atomic<bool> lost{false};  // set inside whichever Xlib call found the connection broken
    std::mutex mutex;               // every Xlib call on this connection, and the records below
    std::map<HWND, Shown> shown;
    std::deque<InputEvent> pending;
    HWND grabbing = nullptr;  // the window that holds the pointer while a button is down

    ~Connection() {
        if (!display) return;
        if (watchedDisplay.load() == display) watchedDisplay.store(nullptr);
        // On a lost connection Xlib drops the requests and still frees its side of each.
        for (auto& [hwnd, s] : shown) destroyWindow(s);
        if (gc) XFreeGC(display, gc);
        XCloseDisplay(display);
    }

    static void markLost(Display*, void* connection) {
        static_cast<Connection*>(connection)->lost.store(true);
    }

    bool findX(Window xwindow, Place* out) {
        if (!xwindow) return false;
        for (auto& [h, s] : shown) {
            if (!s.xwindow) continue;
            if (s.xwindow == xwindow) {
                *out = Place{h, h, &s, xwindow, POINT{0, 0}};
                return true;
            }
            for (auto& [ph, p] : s.panes)
                if (p.xwindow == xwindow) {
                    *out = Place{ph, h, &s, xwindow, p.origin};
                    return true;
                }
        }
        return false;
    }

    bool findWindow(HWND hwnd, Place* out) {
        for (auto& [h, s] : shown) {
            if (!s.xwindow) continue;
            if (h == hwnd) {
                *out = Place{h, h, &s, s.xwindow, POINT{0, 0}};
                return true;
            }
            auto p = s.panes.find(hwnd);
            if (p != s.panes.end()) {
                *out = Place{hwnd, h, &s, p->second.xwindow, p->second.origin};
                return true;
            }
        }
        return false;
    }

    void releaseGrab() {
        if (!grabbing) return;
        XUngrabPointer(display, CurrentTime);
        grabbing = nullptr;
    }

    // The X windows of the top-level window's children made to match its family: created,
    // moved, resized, mapped, unmapped, restacked and destroyed as the desktop's windows were.
    // What changed is pushed again at the next present.
    void arrangePanes(HWND top, Shown& s) {
        std::map<HWND, HWND> wanted;  // window -> parent
        for (const Pane& p : s.family) wanted[p.window] = p.parent;
        std::vector<HWND> going;
        for (const auto& [hwnd, pane] : s.panes) {
            const auto w = wanted.find(hwnd);
            if (w == wanted.end() || w->second != pane.parent) going.push_back(hwnd);
        }
        for (HWND hwnd : going) {
            const PaneWindow& pane = s.panes[hwnd];
            // A window whose parent goes too goes with it on the server.
            if (std::find(going.begin(), going.end(), pane.parent) == going.end())
                XDestroyWindow(display, pane.xwindow);
            if (grabbing == hwnd) releaseGrab();
            s.lost = unite(s.lost, pane.area);
            s.stacking.erase(hwnd);
        }
        for (HWND hwnd : going) s.panes.erase(hwnd);
        for (const Pane& p : s.family) {
            Window parentX = s.xwindow;
            if (p.parent != top) {
                auto parent = s.panes.find(p.parent);
                if (parent == s.panes.end()) continue;  // listed out of order: not shown
                parentX = parent->second.xwindow;
            }
            const auto width = static_cast<unsigned>(std::max<LONG>(1, p.rect.right - p.rect.left));
            const auto height =
                static_cast<unsigned>(std::max<LONG>(1, p.rect.bottom - p.rect.top));
            auto [it, created] = s.panes.try_emplace(p.window);
            PaneWindow& pane = it->second;
            if (created) {
                XSetWindowAttributes attributes{};
                attributes.background_pixel = WhitePixel(display, screen);
                attributes.event_mask = paneEvents;
                pane.xwindow = XCreateWindow(display, parentX, p.rect.left, p.rect.top, width,
                                             height, 0, depth, InputOutput, visual,
                                             CWBackPixel | CWEventMask, &attributes);
                pane.parent = p.parent;
                pane.rect = p.rect;
            } else if (!sameRect(pane.rect, p.rect)) {
                XMoveResizeWindow(display, pane.xwindow, p.rect.left, p.rect.top, width, height);
                pane.rect = p.rect;
            }
            const bool show = p.visible && !isEmpty(p.rect);
            if (show != pane.mapped) {
                if (show)
                    XMapWindow(display, pane.xwindow);
                else
                    XUnmapWindow(display, pane.xwindow);
                pane.mapped = show;
            }
        }
        restack(s);
        placePanes(top, s);
        XFlush(display);
    }

    // The server's stacking of each parent's children follows the desktop's z-order.
    void restack(Shown& s) {
        std::map<HWND, std::vector<HWND>> order;  // topmost first, as the family lists them
        for (const Pane& p : s.family)
            if (s.panes.count(p.window)) order[p.parent].push_back(p.window);
        for (auto& [parent, children] : order) {
            std::vector<HWND>& last = s.stacking[parent];
            if (children == last) continue;
            last = children;
            if (children.size() < 2) continue;
            std::vector<Window> xwindows;
            for (HWND c : children) xwindows.push_back(s.panes[c].xwindow);
            XRestackWindows(display, xwindows.data(), static_cast<int>(xwindows.size()));
        }
    }

    // Each child's origin and shown part on the top-level surface; a part that moved, appeared
    // or went is pushed again.
    void placePanes(HWND top, Shown& s) {
        const RECT whole{0, 0, s.width, s.height};
        for (const Pane& p : s.family) {
            auto it = s.panes.find(p.window);
            if (it == s.panes.end()) continue;
            PaneWindow& pane = it->second;
            POINT parentOrigin{0, 0};
            RECT parentArea = whole;
            if (p.parent != top) {
                const PaneWindow& parent = s.panes[p.parent];  // placed before: parents first
                parentOrigin = parent.origin;
                parentArea = parent.area;
            }
            const POINT origin{parentOrigin.x + p.rect.left, parentOrigin.y + p.rect.top};
            const RECT area =
                pane.mapped ? intersect(parentArea, offset(RECT{0, 0, p.rect.right - p.rect.left,
                                                                p.rect.bottom - p.rect.top},
                                                           origin))
                            : RECT{0, 0, 0, 0};
            if (!sameRect(area, pane.area) || origin.x != pane.origin.x ||
                origin.y != pane.origin.y)
                s.lost = unite(s.lost, unite(area, pane.area));
            pane.origin = origin;
            pane.area = area;
            // The server ends a grab whose window no longer shows (an ancestor was hidden).
            if (grabbing == p.window && isEmpty(area)) releaseGrab();
        }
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
        // The children's X windows go with their top-level one.
        if (s.xwindow) XDestroyWindow(display, s.xwindow);
        s.xwindow = 0;
        s.panes.clear();
        s.stacking.clear();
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

    void create(HWND top, Shown& s, const std::string& title, int width, int height,
                RECT screenRect) {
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
        arrangePanes(top, s);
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

    void push(HWND top, Shown& s, const Surface& surface, RECT area) {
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
        // Each X window of the family gets the part it shows; a window whose part lies wholly
        // inside one of its children leaves it to that child.
        putPart(s, s.xwindow, top, RECT{0, 0, s.width, s.height}, POINT{0, 0}, area);
        for (auto& [hwnd, pane] : s.panes)
            if (pane.mapped) putPart(s, pane.xwindow, hwnd, pane.area, pane.origin, area);
        if (s.shared)
            // The next push writes the same memory: the server must have read it first.
            XSync(display, False);
        else
            XFlush(display);
    }

    void putPart(Shown& s, Window xwindow, HWND hwnd, RECT shows, POINT origin, RECT area) {
        const RECT part = intersect(area, shows);
        if (isEmpty(part)) return;
        for (const auto& [child, pane] : s.panes)
            if (pane.parent == hwnd && pane.mapped && holds(pane.area, part)) return;
        const auto w = static_cast<unsigned>(part.right - part.left);
        const auto h = static_cast<unsigned>(part.bottom - part.top);
        const int x = part.left - origin.x, y = part.top - origin.y;
        if (s.shared)
            XShmPutImage(display, xwindow, gc, s.image, part.left, part.top, x, y, w, h, False);
        else
            XPutImage(display, xwindow, gc, s.image, part.left, part.top, x, y, w, h);
    }

    void translate(const XEvent& e) {
        Place place;
        if (!findX(e.xany.window, &place)) return;
        Shown* s = place.shown;
        auto at = [&place](int x, int y) {
            const POINT o = place.screen();
            return POINT{o.x + x, o.y + y};
        };
        InputEvent out;
        out.window = place.window;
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
                if (XGrabPointer(display, place.xwindow, False,
                                 ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                 GrabModeAsync, GrabModeAsync, None, None,
                                 e.xbutton.time) == GrabSuccess)
                    grabbing = place.window;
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
            s->lost = unite(s->lost, offset(out.area, place.origin));
            pending.push_back(out);
            return;
        case ClientMessage:
            if (place.window == place.top && e.xclient.message_type == protocols &&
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
    watchedDisplay.store(c->display);
    const XIOErrorHandler before = XSetIOErrorHandler(quietIOError);
    if (before != quietIOError) previousIOErrorHandler = before;
    XSetIOErrorExitHandler(c->display, Connection::markLost, c.get());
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

bool X11Display::lost() const { return c_->lost.load(); }

void X11Display::present(HWND window, const Surface& surface, RECT screenRect) {
    // Asked before the lock: the window procedure answers, and may itself poll the devices.
    char title[titleChars] = {};
    GetWindowTextA(window, title, static_cast<int>(sizeof title));

    std::lock_guard lock(c_->mutex);
    if (c_->lost.load()) return;
    Connection::Shown& s = c_->shown[window];
    if (!s.xwindow) c_->create(window, s, title, surface.width, surface.height, screenRect);
    if (s.width != surface.width || s.height != surface.height) {
        s.width = surface.width;
        s.height = surface.height;
        s.screenRect = screenRect;
        s.hasContent = false;
        c_->placeHints(s);
        XResizeWindow(c_->display, s.xwindow, static_cast<unsigned>(std::max(1, s.width)),
                      static_cast<unsigned>(std::max(1, s.height)));
        c_->makeImage(s);
        c_->placePanes(window, s);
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
    c_->push(window, s, surface, area);
}

void X11Display::arrange(HWND window, const std::vector<Pane>& children) {
    std::lock_guard lock(c_->mutex);
    if (c_->lost.load()) return;
    // Kept for a window not shown yet: its children appear with it.
    Connection::Shown& s = c_->shown[window];
    s.family = children;
    if (s.xwindow) c_->arrangePanes(window, s);
}

void X11Display::withdraw(HWND window) {
    std::lock_guard lock(c_->mutex);
    if (c_->lost.load()) return;
    auto it = c_->shown.find(window);
    if (it == c_->shown.end()) return;
    Connection::Shown& s = it->second;
    auto ofFamily = [&](HWND hwnd) { return hwnd == window || s.panes.count(hwnd) > 0; };
    if (c_->grabbing && ofFamily(c_->grabbing)) c_->releaseGrab();
    // Input already read for the window or its children has nowhere to go.
    std::erase_if(c_->pending, [&](const InputEvent& e) { return ofFamily(e.window); });
    c_->destroyWindow(s);
    c_->shown.erase(it);
    XFlush(c_->display);
}

bool X11Display::nextInput(InputEvent* out) {
    std::lock_guard lock(c_->mutex);
    while (!c_->lost.load() && c_->pending.empty() && XPending(c_->display) > 0) {
        XEvent e;
        XNextEvent(c_->display, &e);
        if (c_->lost.load()) break;  // the event was never read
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
    if (c_->lost.load()) return;
    // Positions are measured from one of our windows, whose place on the desktop is known,
    // so a window manager that moved it changes nothing.
    Connection::Place reference;
    bool measured = c_->grabbing && c_->findWindow(c_->grabbing, &reference);
    for (auto it = c_->shown.begin(); !measured && it != c_->shown.end(); ++it)
        measured = c_->findWindow(it->first, &reference);
    Window rootReturn = 0, childReturn = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    if (!XQueryPointer(c_->display, measured ? reference.xwindow : c_->root, &rootReturn,
                       &childReturn, &rootX, &rootY, &x, &y, &mask))
        return;  // the pointer is on another screen
    InputState& input = InputState::instance();
    const POINT origin = measured ? reference.screen() : POINT{0, 0};
    input.setCursor(measured ? POINT{origin.x + x, origin.y + y} : POINT{rootX, rootY});
    input.setKey(VK_LBUTTON, (mask & Button1Mask) != 0);
    input.setKey(VK_MBUTTON, (mask & Button2Mask) != 0);
    input.setKey(VK_RBUTTON, (mask & Button3Mask) != 0);
    input.setKey(VK_SHIFT, (mask & ShiftMask) != 0);
    input.setKey(VK_CONTROL, (mask & ControlMask) != 0);
    input.setKey(VK_MENU, (mask & Mod1Mask) != 0);
}
