// Lines, rectangle fills, single pixels and block transfers.
#include <algorithm>
#include <vector>

#include "GdiConstants.h"
#include "GdiRegistry.h"
#include "platform/Desktop.h"
#include "platform/User.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

GdiRegistry& reg() { return GdiRegistry::instance(); }

// One pixel of a raster operation: each bit of the result is the operation's truth table
// looked up with that bit of the pattern, the source and the destination.
uint32_t applyRop(uint8_t table, uint32_t p, uint32_t s, uint32_t d) {
    uint32_t result = 0;
    for (int i = 0; i < 8; ++i)
        if (table & (1u << i))
            result |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return result & 0xFFFFFFu;
}
bool ropUsesSource(uint8_t table) { return (((table >> 2) ^ table) & 0x33) != 0; }

// What the block transfers did since the last reset; under the drawing lock.
DesktopBlockTransferStats transferStats{};

void countWindowTransfer(const RECT& client) {
    RECT& u = transferStats.windowArea;
    if (transferStats.windowTransfers++ == 0) {
        u = client;
    } else {
        u = RECT{std::min(u.left, client.left), std::min(u.top, client.top),
                 std::max(u.right, client.right), std::max(u.bottom, client.bottom)};
    }
    transferStats.windowPixels +=
        static_cast<long long>(client.right - client.left) * (client.bottom - client.top);
}

// A whole number of both dash patterns: the pen's phase is kept within it.
constexpr int dashCycle =
    (gdiconst::dotOn + gdiconst::dotOff) * (gdiconst::dashOn + gdiconst::dashOff);

int penWidth(const LOGPEN& pen) {
    return std::clamp(static_cast<int>(pen.lopnWidth.x), 1, gdiconst::maxPenWidth);
}

// Draws one pen pixel (a square for wide pens) and advances the dash pattern.
void penPixel(PixelTarget& t, DeviceContext& dc, long long x, long long y, uint32_t ink) {
    const LOGPEN& pen = dc.pen->log;
    const int phase = dc.dashPhase;
    dc.dashPhase = (phase + 1) % dashCycle;
    if (pen.lopnStyle == PS_DOT) {
        if (phase % (gdiconst::dotOn + gdiconst::dotOff) >= gdiconst::dotOn) return;
    } else if (pen.lopnStyle == PS_DASH) {
        if (phase % (gdiconst::dashOn + gdiconst::dashOff) >= gdiconst::dashOn) return;
    }
    const int w = penWidth(pen);
    if (w == 1) {
        t.plot(x, y, ink);
        return;
    }
    // A square of the pen's width around the point, cut to the clip.
    const long long lo = -(w - 1) / 2;
    const RECT square = intersectRect(t.toSurface(x + lo, y + lo, x + lo + w, y + lo + w), t.clip);
    for (int sy = square.top; sy < square.bottom; ++sy)
        std::fill(t.surface->row(sy) + square.left, t.surface->row(sy) + square.right, ink);
}

// Bresenham's line from (x0, y0) towards (x1, y1); the end point itself is not drawn. Only
// the steps that can reach the clip are walked, so far-away end points cost nothing.
void drawLine(PixelTarget& t, DeviceContext& dc, long long x0, long long y0, long long x1,
              long long y1, uint32_t ink) {
    const bool xMajor = std::llabs(x1 - x0) >= std::llabs(y1 - y0);
    // Walk along the major axis a, stepping the minor axis b.
    const long long a0 = xMajor ? x0 : y0, b0 = xMajor ? y0 : x0;
    const long long da = std::llabs((xMajor ? x1 : y1) - a0),
                    db = std::llabs((xMajor ? y1 : x1) - b0);
    const int sa = (xMajor ? x1 >= x0 : y1 >= y0) ? 1 : -1;
    const int sb = (xMajor ? y1 >= y0 : x1 >= x0) ? 1 : -1;
    if (da == 0) return;
    // Steps whose major coordinate lies within the clip (widened by the pen's reach).
    const long long reach = penWidth(dc.pen->log);
    const long long lo = (xMajor ? t.clip.left - t.origin.x : t.clip.top - t.origin.y) - reach;
    const long long hi = (xMajor ? t.clip.right - t.origin.x : t.clip.bottom - t.origin.y) + reach;
    long long first = 0, last = da - 1;
    if (sa > 0) {
        first = std::max(first, lo - a0);
        last = std::min(last, hi - a0);
    } else {
        first = std::max(first, a0 - hi);
        last = std::min(last, a0 - lo);
    }
    if (first > last) return;
    // State of the walk at step first: minor steps taken so far, and the error term.
    long long k = (2 * first * db + da - 1) / (2 * da);
    long long e = 2 * db - da + 2 * first * db - 2 * k * da;
    dc.dashPhase = static_cast<int>((dc.dashPhase + first) % dashCycle);
    for (long long i = first; i <= last; ++i) {
        const long long a = a0 + sa * i, b = b0 + sb * k;
        penPixel(t, dc, xMajor ? a : b, xMajor ? b : a, ink);
        if (e > 0) {
            ++k;
            e -= 2 * da;
        }
        e += 2 * db;
    }
}

// The destination's view of one source pixel, after GDI's colour/monochrome conversion.
uint32_t convertSource(uint32_t s, bool srcMono, const DeviceContext& src, bool dstMono,
                       const DeviceContext& dst) {
    if (srcMono == dstMono) return s;
    if (dstMono)  // colour to monochrome: the source's background colour is white, all else black
        return s == Surface::fromColorRef(src.bkColor) ? 0xFFFFFFu : 0u;
    // monochrome to colour: 0 takes the destination's text colour, 1 its background colour
    return s ? Surface::fromColorRef(dst.bkColor) : Surface::fromColorRef(dst.textColor);
}

}  // namespace

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
    Lock lock(GdiRegistry::lock());
    DeviceContext* dc = reg().find(hdc);
    if (!dc) return FALSE;
    if (previous) *previous = dc->position;
    dc->position = POINT{x, y};
    dc->dashPhase = 0;
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    Lock lock(GdiRegistry::lock());
    DeviceContext* dc = reg().find(hdc);
    if (!dc) return FALSE;
    PixelTarget t = dc->target();
    if (t.valid() && dc->pen && dc->pen->log.lopnStyle != PS_NULL)
        drawLine(t, *dc, dc->position.x, dc->position.y, x, y,
                 t.toDevice(Surface::fromColorRef(dc->pen->log.lopnColor)));
    dc->position = POINT{x, y};
    return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    Lock lock(GdiRegistry::lock());
    DeviceContext* dc = reg().find(hdc);
    if (!dc || !rect) return 0;
    uint32_t color = 0;
    const auto value = reinterpret_cast<uintptr_t>(brush);
    if (value >= 1 && value <= 31) {  // a system colour index + 1 stands for its brush
        color = Surface::fromColorRef(GetSysColor(static_cast<int>(value - 1)));
    } else {
        GdiBrush* b = reg().find<GdiBrush>(brush, GdiKind::brush);
        if (!b) return 0;
        if (b->isNull()) return 1;
        color = Surface::fromColorRef(b->log.lbColor);
    }
    PixelTarget t = dc->target();
    if (!t.valid()) return 1;
    const RECT c = intersectRect(t.toSurface(*rect), t.clip);
    const uint32_t ink = t.toDevice(color);
    for (int y = c.top; y < c.bottom; ++y)
        std::fill(t.surface->row(y) + c.left, t.surface->row(y) + c.right, ink);
    return 1;
}

namespace {

// The pixel at logical (x, y) of a context, or null when it lies outside its clip; the
// caller holds the registry's lock.
uint32_t* pixelAt(DeviceContext* dc, int x, int y, PixelTarget& t) {
    if (!dc) return nullptr;
    t = dc->target();
    const long long sx = static_cast<long long>(x) + t.origin.x,
                    sy = static_cast<long long>(y) + t.origin.y;
    if (!t.valid() || !t.inClip(sx, sy)) return nullptr;
    return &t.surface->row(sy)[sx];
}

}  // namespace

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    Lock lock(GdiRegistry::lock());
    PixelTarget t;
    uint32_t* pixel = pixelAt(reg().find(hdc), x, y, t);
    if (!pixel) return CLR_INVALID;
    *pixel = t.toDevice(Surface::fromColorRef(color));
    return Surface::toColorRef(*pixel);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    Lock lock(GdiRegistry::lock());
    PixelTarget t;
    const uint32_t* pixel = pixelAt(reg().find(hdc), x, y, t);
    return pixel ? Surface::toColorRef(*pixel) : CLR_INVALID;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
    Lock lock(GdiRegistry::lock());
    DeviceContext* dd = reg().find(dest);
    if (!dd || width < 0 || height < 0) return FALSE;
    ++transferStats.transfers;
    const uint8_t table = static_cast<uint8_t>((rop >> 16) & 0xFF);
    const bool usesSource = ropUsesSource(table);
    DeviceContext* sd = usesSource ? reg().find(source) : nullptr;
    if (usesSource && !sd) return FALSE;
    PixelTarget dt = dd->target();
    if (!dt.valid() || width == 0 || height == 0) return TRUE;
    PixelTarget st;
    if (usesSource) {
        st = sd->target();
        if (!st.valid()) return TRUE;
    }
    // The destination area, cut to the destination's clip and, through the offset between
    // the two, to the source's readable area: pixels without a source stay as they are.
    const long long offX =
        static_cast<long long>(sx) + st.origin.x - (static_cast<long long>(x) + dt.origin.x);
    const long long offY =
        static_cast<long long>(sy) + st.origin.y - (static_cast<long long>(y) + dt.origin.y);
    RECT area = intersectRect(
        dt.toSurface(x, y, static_cast<long long>(x) + width, static_cast<long long>(y) + height),
        dt.clip);
    if (usesSource) {
        auto cut = [](long long v) {
            return static_cast<LONG>(std::clamp(v, -PixelTarget::limit, PixelTarget::limit));
        };
        const RECT srcInDest{cut(st.clip.left - offX), cut(st.clip.top - offY),
                             cut(st.clip.right - offX), cut(st.clip.bottom - offY)};
        area = intersectRect(area, srcInDest);
    }
    if (rectEmpty(area)) return TRUE;
    if (dd->type == DeviceContext::Type::window)
        countWindowTransfer(RECT{area.left - dt.origin.x, area.top - dt.origin.y,
                                 area.right - dt.origin.x, area.bottom - dt.origin.y});

    const int w = area.right - area.left, h = area.bottom - area.top;
    // Read the source first: source and destination may be the same surface.
    std::vector<uint32_t> src;
    if (usesSource) {
        src.resize(static_cast<size_t>(w) * h);
        for (int row = 0; row < h; ++row) {
            const uint32_t* s =
                st.surface->row(static_cast<int>(area.top + row + offY)) + (area.left + offX);
            for (int col = 0; col < w; ++col)
                src[static_cast<size_t>(row) * w + col] =
                    convertSource(s[col], st.mono, *sd, dt.mono, *dd);
        }
    }
    uint32_t pattern = 0;
    if (dd->brush && !dd->brush->isNull())
        pattern = dt.toDevice(Surface::fromColorRef(dd->brush->log.lbColor));
    for (int row = 0; row < h; ++row) {
        uint32_t* d = dt.surface->row(area.top + row) + area.left;
        const uint32_t* s = usesSource ? src.data() + static_cast<size_t>(row) * w : nullptr;
        // The common operations directly; any other through its truth table.
        switch (table) {
        case 0xCC: std::copy(s, s + w, d); break;
        case 0x33:
            for (int col = 0; col < w; ++col) d[col] = ~s[col] & 0xFFFFFFu;
            break;
        case 0x88:
            for (int col = 0; col < w; ++col) d[col] &= s[col];
            break;
        case 0xEE:
            for (int col = 0; col < w; ++col) d[col] |= s[col];
            break;
        case 0x66:
            for (int col = 0; col < w; ++col) d[col] ^= s[col];
            break;
        default:
            for (int col = 0; col < w; ++col)
                d[col] = applyRop(table, pattern, s ? s[col] : 0u, d[col]);
        }
    }
    return TRUE;
}

PLATFORM_API void DesktopGetBlockTransferStats(DesktopBlockTransferStats* stats) {
    Lock lock(GdiRegistry::lock());
    if (stats) *stats = transferStats;
}

PLATFORM_API void DesktopResetBlockTransferStats(void) {
    Lock lock(GdiRegistry::lock());
    transferStats = DesktopBlockTransferStats{};
}
