#include "X11Display.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "CodePage.h"
#include "Rects.h"
#include "X11Connection.h"
#include "X11Image.h"
#include "X11Keys.h"
#include "X11Panes.h"
#include "platform/User.h"

namespace {
constexpr long windowEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask |
                              PointerMotionMask | KeyPressMask | KeyReleaseMask |
                              StructureNotifyMask;
constexpr unsigned pressMasks = Button1Mask | Button2Mask | Button3Mask;
constexpr size_t titleChars = 256;
}  // namespace

// What one top-level window shows on the server.
struct X11Display::TopWindow {
    explicit TopWindow(X11Connection& x) : image(x), panes(x) {}
    ::Window xwindow = 0;
    RECT screenRect{0, 0, 0, 0};
    // Where the server has it, as placed: the desktop's place, moved on where another of our
    // windows opened at exactly that spot. Input is measured from the desktop's place.
    POINT serverOrigin{0, 0};
    std::string title;  // as last given to the server
    int width = 0, height = 0;
    std::vector<uint32_t> sent;  // the surface's pixels as last pushed, for finding changes
    bool hasContent = false;
    RECT lost{0, 0, 0, 0};  // exposed on the server since the last push
    X11Image image;
    X11Panes panes;
    RECT whole() const { return RECT{0, 0, width, height}; }
};

// Where an X window of ours belongs: the desktop's window, its top-level record and the
// window's client origin on that record's surface.
struct X11Display::Place {
    HWND window = nullptr;
    HWND top = nullptr;
    TopWindow* shown = nullptr;
    ::Window xwindow = 0;
    POINT origin{0, 0};
    POINT screen() const {
        return POINT{shown->screenRect.left + origin.x, shown->screenRect.top + origin.y};
    }
};

struct X11Display::State {
    explicit State(std::unique_ptr<X11Connection> c) : x(std::move(c)) {}
    ~State() {
        // On a lost connection Xlib drops the requests and still frees its side of each.
        for (auto& [hwnd, t] : tops) destroyWindow(*t);
    }
    std::unique_ptr<X11Connection> x;  // first in, last out: the windows go before it
    bool shmAllowed = true;
    bool shmUsed = false;
    std::mutex mutex;  // every Xlib call on this connection, and the records below
    std::map<HWND, std::unique_ptr<TopWindow>> tops;
    std::deque<InputEvent> pending;
    HWND grabbing = nullptr;  // the window that holds the pointer while a button is down
    unsigned modifiers = 0;   // ShiftMask, ControlMask and Mod1Mask as last reported

    TopWindow& top(HWND hwnd) {
        auto& t = tops[hwnd];
        if (!t) t = std::make_unique<TopWindow>(*x);
        return *t;
    }
    bool findX(::Window xwindow, Place* out);
    bool findWindow(HWND hwnd, Place* out);
    void releaseGrab();
    void apply(const X11Panes::Changes& changes, TopWindow& t);
    void makeImage(TopWindow& t);
    void destroyWindow(TopWindow& t);
    void placeHints(const TopWindow& t);
    void create(HWND top, TopWindow& t, const std::string& title, RECT screenRect);
    POINT freeSpot(POINT wanted) const;
    void name(TopWindow& t, const std::string& title);
    void identify(const TopWindow& t);
    void syncModifiers(unsigned state, HWND window);
    RECT changedArea(const TopWindow& t, const Surface& surface) const;
    void push(HWND top, TopWindow& t, const Surface& surface, RECT area);
    void putPart(TopWindow& t, ::Window xwindow, HWND hwnd, RECT shows, POINT origin, RECT area);
    void translate(const XEvent& e);
};

// ---- Finding our windows ----------------------------------------------------------------------

bool X11Display::State::findX(::Window xwindow, Place* out) {
    if (!xwindow) return false;
    for (auto& [h, t] : tops) {
        if (!t->xwindow) continue;
        if (t->xwindow == xwindow) {
            *out = Place{h, h, t.get(), xwindow, POINT{0, 0}};
            return true;
        }
        for (const auto& [ph, p] : t->panes.windows())
            if (p.xwindow == xwindow) {
                *out = Place{ph, h, t.get(), xwindow, p.origin};
                return true;
            }
    }
    return false;
}

bool X11Display::State::findWindow(HWND hwnd, Place* out) {
    for (auto& [h, t] : tops) {
        if (!t->xwindow) continue;
        if (h == hwnd) {
            *out = Place{h, h, t.get(), t->xwindow, POINT{0, 0}};
            return true;
        }
        auto p = t->panes.windows().find(hwnd);
        if (p != t->panes.windows().end()) {
            *out = Place{hwnd, h, t.get(), p->second.xwindow, p->second.origin};
            return true;
        }
    }
    return false;
}

// ---- Windows ----------------------------------------------------------------------------------

void X11Display::State::releaseGrab() {
    if (!grabbing) return;
    XUngrabPointer(x->display, CurrentTime);
    grabbing = nullptr;
}

// What arranging the children changed: parts to push again, a grab that must end.
void X11Display::State::apply(const X11Panes::Changes& changes, TopWindow& t) {
    t.lost = unionRect(t.lost, changes.lost);
    if (changes.grabGone) releaseGrab();
}

void X11Display::State::makeImage(TopWindow& t) {
    t.image.make(t.width, t.height, shmAllowed);
    shmUsed = t.image.shared();
}

void X11Display::State::destroyWindow(TopWindow& t) {
    t.image.release();
    // The children's X windows go with their top-level one.
    if (t.xwindow) XDestroyWindow(x->display, t.xwindow);
    t.xwindow = 0;
    t.panes.clear();
}

void X11Display::State::placeHints(const TopWindow& t) {
    // The desktop decides where and how large the window is; the window manager is told so.
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    hints->flags = USPosition | PPosition | PMinSize | PMaxSize;
    hints->x = t.serverOrigin.x;
    hints->y = t.serverOrigin.y;
    hints->min_width = hints->max_width = std::max(1, t.width);
    hints->min_height = hints->max_height = std::max(1, t.height);
    XSetWMNormalHints(x->display, t.xwindow, hints);
    XFree(hints);
}

void X11Display::State::create(HWND top, TopWindow& t, const std::string& title, RECT screenRect) {
    t.screenRect = screenRect;
    t.serverOrigin = freeSpot(POINT{screenRect.left, screenRect.top});
    XSetWindowAttributes attributes{};
    attributes.background_pixel = WhitePixel(x->display, x->screen);
    attributes.event_mask = windowEvents;
    t.xwindow = XCreateWindow(x->display, x->root, t.serverOrigin.x, t.serverOrigin.y,
                              static_cast<unsigned>(std::max(1, t.width)),
                              static_cast<unsigned>(std::max(1, t.height)), 0, x->depth,
                              InputOutput, x->visual, CWBackPixel | CWEventMask, &attributes);
    name(t, title);
    identify(t);
    XSetWMProtocols(x->display, t.xwindow, &x->deleteWindow, 1);
    placeHints(t);
    makeImage(t);
    apply(t.panes.arrange(top, t.xwindow, t.whole(), grabbing), t);
    XMapWindow(x->display, t.xwindow);
}

// A second window asked for exactly where one of ours already is opens a step down and to
// the right instead, so that it does not hide the first.
POINT X11Display::State::freeSpot(POINT wanted) const {
    constexpr int step = 24;
    for (int tries = 0; tries < 64; ++tries) {
        bool taken = false;
        for (const auto& [h, other] : tops)
            if (other->xwindow && other->serverOrigin.x == wanted.x &&
                other->serverOrigin.y == wanted.y)
                taken = true;
        if (!taken) break;
        wanted.x += step;
        wanted.y += step;
    }
    return wanted;
}

// The title in UTF-8 for window managers that read _NET_WM_NAME, and in Latin-1 (characters
// it lacks as '?') for those that read only WM_NAME. A window's text is taken as UTF-8 when
// it is valid UTF-8, else as the ANSI code page.
void X11Display::State::name(TopWindow& t, const std::string& title) {
    t.title = title;
    bool invalid = false;
    const std::u16string wide = codepage::utf8ToWide(title, &invalid);
    const std::string utf8 = invalid ? codepage::ansiToUtf8(title) : title;
    const std::u16string chars = invalid ? codepage::ansiToWide(title) : wide;
    std::string latin1;
    for (char16_t ch : chars) latin1 += ch < 0x100 ? static_cast<char>(ch) : '?';
    XChangeProperty(x->display, t.xwindow, x->netWmName, x->utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()),
                    static_cast<int>(utf8.size()));
    XChangeProperty(x->display, t.xwindow, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(latin1.data()),
                    static_cast<int>(latin1.size()));
}

// Which program the window belongs to: its class (the program's name and the layer's) and
// its process on this machine.
void X11Display::State::identify(const TopWindow& t) {
    XClassHint* hint = XAllocClassHint();
    if (hint) {
        std::string program = program_invocation_short_name ? program_invocation_short_name : "";
        std::string className = "Lirandomere";
        hint->res_name = program.data();
        hint->res_class = className.data();
        XSetClassHint(x->display, t.xwindow, hint);
        XFree(hint);
    }
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) {
        XTextProperty machine{};
        char* list[] = {host};
        if (XStringListToTextProperty(list, 1, &machine)) {
            XSetWMClientMachine(x->display, t.xwindow, &machine);
            XFree(machine.value);
        }
    }
    const long pid = static_cast<long>(getpid());
    XChangeProperty(x->display, t.xwindow, x->netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
}

// ---- Pixels -----------------------------------------------------------------------------------

// The bounding rectangle of the pixels that differ from what was pushed last.
RECT X11Display::State::changedArea(const TopWindow& t, const Surface& surface) const {
    if (!t.hasContent) return t.whole();
    int top = -1, bottom = -1, left = t.width, right = 0;
    for (int y = 0; y < t.height; ++y) {
        const uint32_t* now = surface.row(y);
        const uint32_t* was = t.sent.data() + static_cast<size_t>(y) * t.width;
        int x0 = 0;
        while (x0 < t.width && now[x0] == was[x0]) ++x0;
        if (x0 == t.width) continue;
        int x1 = t.width;
        while (x1 > x0 && now[x1 - 1] == was[x1 - 1]) --x1;
        if (top < 0) top = y;
        bottom = y + 1;
        left = std::min(left, x0);
        right = std::max(right, x1);
    }
    return top < 0 ? RECT{0, 0, 0, 0} : RECT{left, top, right, bottom};
}

void X11Display::State::push(HWND top, TopWindow& t, const Surface& surface, RECT area) {
    area = surface.clipped(area);
    if (rectEmpty(area) || !t.image.ready()) return;
    for (int y = area.top; y < area.bottom; ++y)
        std::copy(surface.row(y) + area.left, surface.row(y) + area.right,
                  t.sent.data() + static_cast<size_t>(y) * t.width + area.left);
    t.image.write(surface, area);
    // Each X window of the family gets the part it shows; a window whose part lies wholly
    // inside one of its children leaves it to that child.
    putPart(t, t.xwindow, top, t.whole(), POINT{0, 0}, area);
    for (const auto& [hwnd, pane] : t.panes.windows())
        if (pane.mapped) putPart(t, pane.xwindow, hwnd, pane.area, pane.origin, area);
    // The next push writes the same memory: the server must have read it first.
    t.image.finish();
}

void X11Display::State::putPart(TopWindow& t, ::Window xwindow, HWND hwnd, RECT shows, POINT origin,
                                RECT area) {
    const RECT part = intersectRect(area, shows);
    if (rectEmpty(part) || t.panes.childCovers(hwnd, part)) return;
    t.image.put(xwindow, part, origin);
}

// Shift, Control and Alt as the server reports them with a pointer or key event: a change
// that came while another client had the keyboard is applied silently (no key message).
void X11Display::State::syncModifiers(unsigned state, HWND window) {
    const unsigned now = state & (ShiftMask | ControlMask | Mod1Mask);
    if (now == modifiers) return;
    for (const int key : {VK_SHIFT, VK_CONTROL, VK_MENU}) {
        const unsigned mask = modifierMaskOf(key);
        if ((now & mask) == (modifiers & mask)) continue;
        InputEvent e;
        e.kind = InputEvent::Kind::key;
        e.key = key;
        e.down = (now & mask) != 0;
        e.silent = true;
        e.window = window;
        pending.push_back(e);
    }
    modifiers = now;
}

// ---- Input ------------------------------------------------------------------------------------

void X11Display::State::translate(const XEvent& e) {
    Place place;
    if (!findX(e.xany.window, &place)) return;
    TopWindow* t = place.shown;
    auto at = [&place](int x, int y) {
        const POINT o = place.screen();
        return POINT{o.x + x, o.y + y};
    };
    InputEvent out;
    out.window = place.window;
    switch (e.type) {
    case ButtonPress:
    case ButtonRelease: {
        syncModifiers(e.xbutton.state, place.window);
        out.kind = InputEvent::Kind::move;
        out.to = at(e.xbutton.x, e.xbutton.y);
        const int key = virtualKeyOfButton(e.xbutton.button);
        const int notches = wheelNotches(e.xbutton.button);
        if (notches && e.type == ButtonPress) {
            pending.push_back(out);
            out.kind = InputEvent::Kind::wheel;
            out.delta = notches * WHEEL_DELTA;
            pending.push_back(out);
        }
        if (!key) return;
        pending.push_back(out);
        out.kind = InputEvent::Kind::key;
        out.key = key;
        out.down = e.type == ButtonPress;
        pending.push_back(out);
        if (e.type == ButtonPress && !grabbing) {
            // The pointer stays with this window until the last button is up, so a drag
            // that leaves it still reports where the pointer is.
            if (XGrabPointer(x->display, place.xwindow, False,
                             ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                             GrabModeAsync, None, None, e.xbutton.time) == GrabSuccess)
                grabbing = place.window;
        } else if (e.type == ButtonRelease && grabbing &&
                   (e.xbutton.state & pressMasks & ~buttonMaskOf(e.xbutton.button)) == 0) {
            XUngrabPointer(x->display, e.xbutton.time);
            grabbing = nullptr;
        }
        return;
    }
    case MotionNotify:
        syncModifiers(e.xmotion.state, place.window);
        out.kind = InputEvent::Kind::move;
        out.to = at(e.xmotion.x, e.xmotion.y);
        pending.push_back(out);
        return;
    case KeyPress:
    case KeyRelease: {
        XKeyEvent copy = e.xkey;
        const int key = virtualKeyOfSymbol(XLookupKeysym(&copy, 0));
        // The state is the one before this key: what changed earlier unseen comes first.
        syncModifiers(e.xkey.state, place.window);
        if (!key) return;
        out.kind = InputEvent::Kind::key;
        out.key = key;
        out.down = e.type == KeyPress;
        pending.push_back(out);
        const unsigned mask = modifierMaskOf(key);
        modifiers = out.down ? (modifiers | mask) : (modifiers & ~mask);
        return;
    }
    case Expose:
        out.kind = InputEvent::Kind::expose;
        out.area = RECT{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
                        e.xexpose.y + e.xexpose.height};
        t->lost = unionRect(t->lost, offsetRect(out.area, place.origin.x, place.origin.y));
        pending.push_back(out);
        return;
    case ClientMessage:
        if (place.window == place.top && e.xclient.message_type == x->protocols &&
            static_cast<Atom>(e.xclient.data.l[0]) == x->deleteWindow) {
            out.kind = InputEvent::Kind::close;
            pending.push_back(out);
        }
        return;
    default: return;
    }
}

// ---- The backend's calls ----------------------------------------------------------------------

std::unique_ptr<X11Display> X11Display::open(const char* displayName, bool allowSharedMemory,
                                             std::string* why) {
    std::unique_ptr<X11Connection> x = X11Connection::open(displayName, why);
    if (!x) return nullptr;
    auto state = std::make_unique<State>(std::move(x));
    state->shmAllowed = allowSharedMemory;
    return std::unique_ptr<X11Display>(new X11Display(std::move(state)));
}

X11Display::X11Display(std::unique_ptr<State> s) : state(std::move(s)) {}

X11Display::~X11Display() = default;

bool X11Display::usesSharedMemory() const {
    std::lock_guard lock(state->mutex);
    return state->shmUsed;
}

bool X11Display::lost() const { return state->x->lost(); }

void X11Display::present(HWND window, const Surface& surface, RECT screenRect) {
    // Asked before the lock: the window procedure answers, and may itself poll the devices.
    char title[titleChars] = {};
    GetWindowTextA(window, title, static_cast<int>(sizeof title));

    State& s = *state;
    std::lock_guard lock(s.mutex);
    if (s.x->lost()) return;
    TopWindow& t = s.top(window);
    if (!t.xwindow) {
        t.width = surface.width;
        t.height = surface.height;
        s.create(window, t, title, screenRect);
    }
    if (t.width != surface.width || t.height != surface.height) {
        t.width = surface.width;
        t.height = surface.height;
        t.screenRect = screenRect;
        t.hasContent = false;
        s.placeHints(t);
        XResizeWindow(s.x->display, t.xwindow, static_cast<unsigned>(std::max(1, t.width)),
                      static_cast<unsigned>(std::max(1, t.height)));
        s.makeImage(t);
        s.apply(t.panes.place(window, t.whole(), s.grabbing), t);
    }
    if (t.title != title) s.name(t, title);
    if (t.screenRect.left != screenRect.left || t.screenRect.top != screenRect.top) {
        // A window opened a step aside stays that step aside when the desktop moves it.
        t.serverOrigin.x += screenRect.left - t.screenRect.left;
        t.serverOrigin.y += screenRect.top - t.screenRect.top;
        t.screenRect = screenRect;
        XMoveWindow(s.x->display, t.xwindow, t.serverOrigin.x, t.serverOrigin.y);
    }
    t.screenRect = screenRect;
    if (!t.hasContent) t.sent.assign(static_cast<size_t>(t.width) * t.height, 0u);
    const RECT area = unionRect(s.changedArea(t, surface), t.lost);
    t.hasContent = true;
    t.lost = RECT{0, 0, 0, 0};
    s.push(window, t, surface, area);
}

void X11Display::arrange(HWND window, const std::vector<Pane>& children) {
    State& s = *state;
    std::lock_guard lock(s.mutex);
    if (s.x->lost()) return;
    TopWindow& t = s.top(window);
    t.panes.describe(children);
    if (t.xwindow) s.apply(t.panes.arrange(window, t.xwindow, t.whole(), s.grabbing), t);
}

void X11Display::withdraw(HWND window) {
    State& s = *state;
    std::lock_guard lock(s.mutex);
    if (s.x->lost()) return;
    auto it = s.tops.find(window);
    if (it == s.tops.end()) return;
    TopWindow& t = *it->second;
    auto ofFamily = [&](HWND hwnd) { return hwnd == window || t.panes.windows().count(hwnd) > 0; };
    if (s.grabbing && ofFamily(s.grabbing)) s.releaseGrab();
    // Input already read for the window or its children has nowhere to go.
    std::erase_if(s.pending, [&](const InputEvent& e) { return ofFamily(e.window); });
    s.destroyWindow(t);
    s.tops.erase(it);
    XFlush(s.x->display);
}

bool X11Display::nextInput(InputEvent* out) {
    State& s = *state;
    std::lock_guard lock(s.mutex);
    while (!s.x->lost() && s.pending.empty() && XPending(s.x->display) > 0) {
        XEvent e;
        XNextEvent(s.x->display, &e);
        if (s.x->lost()) break;  // the event was never read
        if (e.type == MappingNotify) {
            XRefreshKeyboardMapping(&e.xmapping);
            continue;
        }
        s.translate(e);
    }
    if (s.pending.empty()) return false;
    *out = s.pending.front();
    s.pending.pop_front();
    return true;
}

int X11Display::inputDescriptor() const {
    return state->x->lost() ? -1 : ConnectionNumber(state->x->display);
}

unsigned long long X11Display::requestCount() const {
    std::lock_guard lock(state->mutex);
    return NextRequest(state->x->display) - 1;
}
