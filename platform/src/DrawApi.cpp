// Lines, rectangle fills, single pixels and block transfers.
#include <algorithm>
#include <vector>

#include "GdiConstants.h"
#include "GdiRegistry.h"
#include "platform/User.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

GdiRegistry& reg() { return GdiRegistry::instance(); }

// One pixel of a raster operation: each bit of the result is the operation's truth table
// looked up with that bit of the pattern, the source and the destination.
uint32_t applyRop(uint8_t table, uint32_t p, uint32_t s, uint32_t d)
{
    uint32_t result = 0;
    // The index i packs pattern, source and destination as bits 4, 2 and 1. Table 0x88 sets
    // entries 3 and 7, the two where source and destination are both 1, so the result is s & d
    // whatever the pattern.
    for (int i = 0; i < 8; ++i)
        if (table & (1u << i))
            result |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    // The complements set bits above the 24 colour bits; the mask clears them again.
    return result & 0xFFFFFFu;
}
// Compares each table entry that has the source bit clear with its partner two places up, where it
// is set; any difference means the source matters. 0xCC gives 0x33, so it does; 0xF0 gives 0, so
// it depends on the pattern alone.
bool ropUsesSource(uint8_t table) { return (((table >> 2) ^ table) & 0x33) != 0; }

// Draws one pen pixel (a square for wide pens) and advances the dash pattern.
void penPixel(PixelTarget& t, DeviceContext& dc, int x, int y, uint32_t ink)
{
    const LOGPEN& pen = dc.pen->log;
    // The phase advances before the gap tests return, or a gap would never end. It counts steps
    // along the line, not plotted pixels, so a wide pen's square is one step.
    const int phase = dc.dashPhase++;
    if (pen.lopnStyle == PS_DOT) {
        if (phase % (gdiconst::dotOn + gdiconst::dotOff) >= gdiconst::dotOn)
            return;
    } else if (pen.lopnStyle == PS_DASH) {
        if (phase % (gdiconst::dashOn + gdiconst::dashOff) >= gdiconst::dashOn)
            return;
    }
    // A pen width of 0 or less draws one pixel wide.
    const int w = std::max(1, static_cast<int>(pen.lopnWidth.x));
    if (w == 1) {
        t.plot(x, y, ink);
        return;
    }
    // An even width puts its extra pixel right and down: width 4 covers offsets -1 to 2, width 3
    // covers -1 to 1.
    const int lo = -(w - 1) / 2;
    for (int dy = lo; dy < lo + w; ++dy)
        for (int dx = lo; dx < lo + w; ++dx)
            t.plot(x + dx, y + dy, ink);
}

// Bresenham's line from (x0, y0) towards (x1, y1); the end point itself is not drawn.
void drawLine(PixelTarget& t, DeviceContext& dc, int x0, int y0, int x1, int y1, uint32_t ink)
{
    // Widened before subtracting, since two int coordinates can lie further apart than an int
    // holds.
    const long long dx = std::llabs(static_cast<long long>(x1) - x0);
    const long long dy = std::llabs(static_cast<long long>(y1) - y0);
    const int sx = x1 >= x0 ? 1 : -1;
    const int sy = y1 >= y0 ? 1 : -1;
    long long x = x0, y = y0;
    if (dx >= dy) {
        // The error is kept doubled to stay in whole numbers. From (0, 0) to (4, 2) it starts at 0
        // and the pixels are (0, 0), (1, 0), (2, 1), (3, 1): an exact half does not step yet. With
        // equal end points neither loop runs and nothing is drawn.
        long long e = 2 * dy - dx;
        for (long long i = 0; i < dx; ++i) {
            penPixel(t, dc, static_cast<int>(x), static_cast<int>(y), ink);
            if (e > 0) {
                y += sy;
                e -= 2 * dx;
            }
            e += 2 * dy;
            x += sx;
        }
    } else {
        long long e = 2 * dx - dy;
        for (long long i = 0; i < dy; ++i) {
            penPixel(t, dc, static_cast<int>(x), static_cast<int>(y), ink);
            if (e > 0) {
                x += sx;
                e -= 2 * dy;
            }
            e += 2 * dx;
            y += sy;
        }
    }
}

// The destination's view of one source pixel, after GDI's colour/monochrome conversion.
uint32_t convertSource(uint32_t s, bool srcMono, const DeviceContext& src, bool dstMono,
                       const DeviceContext& dst)
{
    if (srcMono == dstMono)
        return s;
    if (dstMono) // colour to monochrome: the source's background colour is white, all else black
        return s == Surface::fromColorRef(src.bkColor) ? 0xFFFFFFu : 0u;
    // monochrome to colour: 0 takes the destination's text colour, 1 its background colour
    return s ? Surface::fromColorRef(dst.bkColor) : Surface::fromColorRef(dst.textColor);
}

} // namespace

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous)
{
    // Held until return, because the context found in the registry is read and changed through a
    // plain pointer.
    Lock lock(GdiRegistry::lock());
    DeviceContext* dc = reg().find(hdc);
    if (!dc)
        return FALSE;
    if (previous)
        *previous = dc->position;
    dc->position = POINT{x, y};
    // The next line begins at the start of a dash. LineTo leaves the phase alone, so joined
    // segments carry the pattern round their corners.
    dc->dashPhase = 0;
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    Lock lock(GdiRegistry::lock());
    DeviceContext* dc = reg().find(hdc);
    if (!dc)
        return FALSE;
    PixelTarget t = dc->target();
    if (t.valid() && dc->pen && dc->pen->log.lopnStyle != PS_NULL)
        drawLine(t, *dc, dc->position.x, dc->position.y, x, y,
                 t.toDevice(Surface::fromColorRef(dc->pen->log.lopnColor)));
    // The position moves even when nothing could be drawn. The end point left out here is the
    // first pixel of the next segment.
    dc->position = POINT{x, y};
    return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    Lock lock(GdiRegistry::lock());
    DeviceContext* dc = reg().find(hdc);
    if (!dc || !rect)
        return 0;
    uint32_t color = 0;
    const auto value = reinterpret_cast<uintptr_t>(brush);
    // Tested before the registry lookup, as these small values are not handles: COLOR_WINDOW + 1
    // is 6 and gives index 5.
    if (value >= 1 && value <= 31) { // a system colour index + 1 stands for its brush
        color = Surface::fromColorRef(GetSysColor(static_cast<int>(value - 1)));
    } else {
        GdiBrush* b = reg().find<GdiBrush>(brush, GdiKind::brush);
        if (!b)
            return 0;
        // A null brush counts as success and paints nothing.
        if (b->isNull())
            return 1;
        color = Surface::fromColorRef(b->log.lbColor);
    }
    PixelTarget t = dc->target();
    if (!t.valid())
        return 1;
    const RECT r{rect->left + t.origin.x, rect->top + t.origin.y, rect->right + t.origin.x,
                 rect->bottom + t.origin.y};
    // The rows are written directly below, so this cut is what keeps the fill inside the clip.
    const RECT c = intersectRect(r, t.clip);
    const uint32_t ink = t.toDevice(color);
    for (int y = c.top; y < c.bottom; ++y)
        std::fill(t.surface->row(y) + c.left, t.surface->row(y) + c.right, ink);
    return 1;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    Lock lock(GdiRegistry::lock());
    DeviceContext* dc = reg().find(hdc);
    if (!dc)
        return CLR_INVALID;
    PixelTarget t = dc->target();
    const int sx = x + t.origin.x, sy = y + t.origin.y;
    // Must come before the direct row access; an invalid target and a point outside the clip give
    // the same result as an unknown context.
    if (!t.valid() || !t.inClip(sx, sy))
        return CLR_INVALID;
    const uint32_t p = t.toDevice(Surface::fromColorRef(color));
    t.surface->row(sy)[sx] = p;
    // Returns the colour as stored, which can differ from the one asked for once toDevice has
    // converted it.
    return Surface::toColorRef(p);
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    Lock lock(GdiRegistry::lock());
    DeviceContext* dc = reg().find(hdc);
    if (!dc)
        return CLR_INVALID;
    PixelTarget t = dc->target();
    const int sx = x + t.origin.x, sy = y + t.origin.y;
    if (!t.valid() || !t.inClip(sx, sy))
        return CLR_INVALID;
    return Surface::toColorRef(t.surface->row(sy)[sx]);
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy,
            DWORD rop)
{
    Lock lock(GdiRegistry::lock());
    DeviceContext* dd = reg().find(dest);
    if (!dd || width < 0 || height < 0)
        return FALSE;
    // The table sits in bits 16 to 23 of the code: SRCCOPY, 0x00CC0020, gives 0xCC.
    const uint8_t table = static_cast<uint8_t>((rop >> 16) & 0xFF);
    const bool usesSource = ropUsesSource(table);
    // Looked up only when the operation reads it, so a pattern fill may pass any source handle.
    DeviceContext* sd = usesSource ? reg().find(source) : nullptr;
    if (usesSource && !sd)
        return FALSE;
    PixelTarget dt = dd->target();
    if (!dt.valid() || width == 0 || height == 0)
        return TRUE;
    PixelTarget st;
    if (usesSource) {
        st = sd->target();
        if (!st.valid())
            return TRUE;
    }
    // The destination area, cut to the destination's clip and, through the offset between
    // the two, to the source's readable area: pixels without a source stay as they are.
    const long long offX = static_cast<long long>(sx) + st.origin.x - (x + dt.origin.x);
    // Adding the offset to a destination surface coordinate gives the source one. With both
    // origins 0, x = 10 and sx = 3 give offX = -7, so column 10 reads column 3.
    const long long offY = static_cast<long long>(sy) + st.origin.y - (y + dt.origin.y);
    RECT area{x + dt.origin.x, y + dt.origin.y, x + dt.origin.x + width, y + dt.origin.y + height};
    area = intersectRect(area, dt.clip);
    if (usesSource) {
        // Subtracting the offset goes the other way: a source clip starting at 0 with offX = -7
        // starts at destination column 7.
        const RECT srcInDest{static_cast<LONG>(st.clip.left - offX), static_cast<LONG>(st.clip.top - offY),
                             static_cast<LONG>(st.clip.right - offX),
                             static_cast<LONG>(st.clip.bottom - offY)};
        area = intersectRect(area, srcInDest);
    }
    if (rectEmpty(area))
        return TRUE;

    // The size after clipping, which may be smaller than the caller's; it also sets the row length
    // of the copy below.
    const int w = area.right - area.left, h = area.bottom - area.top;
    // Read the source first: source and destination may be the same surface.
    std::vector<uint32_t> src;
    if (usesSource) {
        src.resize(static_cast<size_t>(w) * h);
        for (int row = 0; row < h; ++row) {
            const uint32_t* s = st.surface->row(static_cast<int>(area.top + row + offY)) + (area.left + offX);
            // Converted while reading, so the copy already holds destination pixels and the
            // operation below needs no format check.
            for (int col = 0; col < w; ++col)
                src[static_cast<size_t>(row) * w + col] = convertSource(s[col], st.mono, *sd, dt.mono, *dd);
        }
    }
    // Without a brush, or with a null one, the pattern stays 0.
    uint32_t pattern = 0;
    if (dd->brush && !dd->brush->isNull())
        pattern = dt.toDevice(Surface::fromColorRef(dd->brush->log.lbColor));
    for (int row = 0; row < h; ++row) {
        uint32_t* d = dt.surface->row(area.top + row) + area.left;
        const uint32_t* s = usesSource ? src.data() + static_cast<size_t>(row) * w : nullptr;
        // A plain copy needs no table lookup per pixel; s is set here because ropUsesSource is
        // true for 0xCC.
        if (table == 0xCC) {
            std::copy(s, s + w, d);
            continue;
        }
        // The 0 used when there is no source cannot affect the result, since ropUsesSource found
        // the table ignores it.
        for (int col = 0; col < w; ++col)
            d[col] = applyRop(table, pattern, s ? s[col] : 0u, d[col]);
    }
    return TRUE;
}
