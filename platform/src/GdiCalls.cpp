// Device contexts and drawing objects: creation, selection, deletion and queries.
#include <algorithm>
#include <cstring>
#include <thread>

#include "GdiConstants.h"
#include "GdiRegistry.h"
#include "DisplayBridge.h"
#include "MessageQueue.h"
#include "PaintDC.h"
#include "PermanentBrush.h"
#include "platform/User.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Nothing in this namespace takes the lock. The exported calls below hold it first and keep it
// until they have finished with any pointer that find returned, because another thread could
// otherwise delete the object in between.
GdiRegistry& reg() { return GdiRegistry::instance(); }

// Both limits apply: 16384 by 1024 is exactly the pixel maximum and passes, while 16384 by 1025
// fails although each side is within its own limit.
bool bitmapSizeAllowed(int w, int h) {
    return w > 0 && h > 0 && w <= gdiconst::maxBitmapSide && h <= gdiconst::maxBitmapSide &&
           static_cast<long long>(w) * h <= gdiconst::maxBitmapPixels;
}

// Callers refuse negative sides first, since a zero paired with a negative side would get the
// shared default bitmap here instead of a refusal.
HBITMAP newBitmap(int w, int h, bool mono) {
    if (w == 0 || h == 0)  // documented: a zero side gives GDI's 1x1 monochrome bitmap
        return static_cast<HBITMAP>(GdiRegistry::handleOf(reg().defaultBitmap()));
    if (!bitmapSizeAllowed(w, h)) return nullptr;
    return static_cast<HBITMAP>(reg().add(std::make_unique<GdiBitmap>(w, h, mono)));
}

// The clip rectangle is copied, so the caller's RECT need not outlive the call. The type is set
// before selectDefaults runs, because only a memory context is given a bitmap.
HDC newContext(DeviceContext::Type type, HWND hwnd, const RECT* clip) {
    auto dc = std::make_unique<DeviceContext>(type);
    dc->window = hwnd;
    if (clip) {
        dc->hasPaintClip = true;
        dc->paintClip = *clip;
    }
    reg().selectDefaults(*dc);
    return reg().add(std::move(dc));
}

// Rows are padded to whole 16-bit words: widths 1 to 16 take 2 bytes, width 17 takes 4.
int monoRowBytes(int w) { return ((w + 15) / 16) * 2; }

}  // namespace

// ---- Device contexts ------------------------------------------------------------------

HDC GetDC(HWND hwnd) {
    Lock lock(GdiRegistry::lock());
    if (!hwnd) return newContext(DeviceContext::Type::screen, nullptr, nullptr);
    // A hidden window still gets a context; its drawing lands nowhere until it shows.
    if (!IsWindow(hwnd)) return nullptr;
    return newContext(DeviceContext::Type::window, hwnd, nullptr);
}

// Unlike GetDC, a null window is refused here rather than answered with a screen context.
HDC platformCreatePaintDC(HWND hwnd, const RECT* clipInClient) {
    Lock lock(GdiRegistry::lock());
    if (!hwnd || !IsWindow(hwnd)) return nullptr;
    return newContext(DeviceContext::Type::window, hwnd, clipInClient);
}

// The window argument is ignored; the window to present comes from the context itself. Memory
// contexts are refused with 0 and have to go through DeleteDC.
int ReleaseDC(HWND, HDC hdc) {
    HWND drawnOn = nullptr;
    {
        Lock lock(GdiRegistry::lock());
        DeviceContext* dc = reg().find(hdc);
        if (!dc || dc->type == DeviceContext::Type::memory) return 0;
        // The window is noted before remove deletes the context. The inner scope then gives up
        // this function's hold on the lock before anything is presented.
        if (dc->type == DeviceContext::Type::window) drawnOn = dc->window;
        reg().remove(dc);
    }
    // What was drawn through a window's context (a drag loop's repaint, a block transfer)
    // reaches the display now; the window tree is the owning thread's alone.
    std::thread::id owner;
    // A release from a thread that does not own the window still succeeds and returns 1, but
    // presents nothing.
    if (drawnOn && MessageQueue::instance().ownerOf(drawnOn, &owner) &&
        owner == std::this_thread::get_id())
        presentWindow(drawnOn);
    return 1;
}

// The given context is only checked for being live; none of its settings are carried over. The new
// context starts with the 1x1 monochrome bitmap whatever was passed.
HDC CreateCompatibleDC(HDC hdc) {
    Lock lock(GdiRegistry::lock());
    if (hdc && !reg().find(hdc)) return nullptr;
    return newContext(DeviceContext::Type::memory, nullptr, nullptr);
}

// Accepts a context of any type, but unlike ReleaseDC it does not present what was drawn through a
// window's context.
BOOL DeleteDC(HDC hdc) {
    Lock lock(GdiRegistry::lock());
    DeviceContext* dc = reg().find(hdc);
    if (!dc) return FALSE;
    reg().remove(dc);
    return TRUE;
}

// Returns the handle of the object that was replaced, so that the caller can select it back later.
// A null result means that nothing changed.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ handle) {
    Lock lock(GdiRegistry::lock());
    DeviceContext* dc = reg().find(hdc);
    GdiObject* o = reg().find(handle);
    if (!dc || !o) return nullptr;
    switch (o->kind) {
    case GdiKind::pen: {
        // The old pointer is saved first because gdiRebind overwrites the slot. Selecting the same
        // pen again lowers and then raises its count, leaving it unchanged.
        GdiPen* old = dc->pen;
        gdiRebind(dc->pen, static_cast<GdiPen*>(o));
        return GdiRegistry::handleOf(old);
    }
    case GdiKind::brush: {
        GdiBrush* old = dc->brush;
        gdiRebind(dc->brush, static_cast<GdiBrush*>(o));
        return GdiRegistry::handleOf(old);
    }
    case GdiKind::font: {
        GdiFont* old = dc->font;
        gdiRebind(dc->font, static_cast<GdiFont*>(o));
        return GdiRegistry::handleOf(old);
    }
    case GdiKind::bitmap: {
        // Only memory contexts take bitmaps, and a bitmap sits in one context at a time
        // (GDI's own 1x1 bitmap excepted).
        if (dc->type != DeviceContext::Type::memory) return nullptr;
        GdiBitmap* b = static_cast<GdiBitmap*>(o);
        // This must come before the selection check: a bitmap already held here has a count of at
        // least 1 and would otherwise be refused by its own context.
        if (b == dc->bitmap) return handle;
        if (b->selections > 0 && !b->stock) return nullptr;
        GdiBitmap* old = dc->bitmap;
        gdiRebind(dc->bitmap, b);
        // Only a real change of bitmap moves the position back to the origin; selecting the held
        // bitmap again has already returned above.
        dc->position = POINT{0, 0};
        return GdiRegistry::handleOf(old);
    }
    }
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ handle) {
    Lock lock(GdiRegistry::lock());
    GdiObject* o = reg().find(handle);
    if (!o) return FALSE;
    // Tested here because remove answers false for stock objects, which would look like a failure.
    // An object still selected in a context does fail, and stays alive.
    if (o->stock) return TRUE;  // deleting a stock object is harmless and does nothing
    return reg().remove(o) ? TRUE : FALSE;
}

HGDIOBJ GetStockObject(int which) {
    Lock lock(GdiRegistry::lock());
    if (which < 0) return nullptr;
    return GdiRegistry::handleOf(reg().stock(which));
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    Lock lock(GdiRegistry::lock());
    DeviceContext* dc = reg().find(hdc);
    if (!dc) return nullptr;
    switch (type) {
    case OBJ_PEN: return GdiRegistry::handleOf(dc->pen);
    case OBJ_BRUSH: return GdiRegistry::handleOf(dc->brush);
    case OBJ_FONT: return GdiRegistry::handleOf(dc->font);
    case OBJ_BITMAP: return GdiRegistry::handleOf(dc->bitmap);
    default: return nullptr;
    }
}

DWORD GetObjectType(HGDIOBJ handle) {
    Lock lock(GdiRegistry::lock());
    // Contexts and drawing objects are kept in separate maps, so the handle is tried as a context
    // first and then as an object.
    if (DeviceContext* dc = reg().find(static_cast<HDC>(handle)))
        return dc->type == DeviceContext::Type::memory ? OBJ_MEMDC : OBJ_DC;
    GdiObject* o = reg().find(handle);
    if (!o) return 0;
    switch (o->kind) {
    case GdiKind::pen: return OBJ_PEN;
    case GdiKind::brush: return OBJ_BRUSH;
    case GdiKind::bitmap: return OBJ_BITMAP;
    case GdiKind::font: return OBJ_FONT;
    }
    return 0;
}

int GetObjectA(HGDIOBJ handle, int size, LPVOID buffer) {
    Lock lock(GdiRegistry::lock());
    GdiObject* o = reg().find(handle);
    if (!o) return 0;
    // Declared outside the switch because record may point at it until the copy at the end.
    BITMAP bm{};
    const void* record = nullptr;
    int full = 0;
    switch (o->kind) {
    case GdiKind::pen:
        record = &static_cast<GdiPen*>(o)->log;
        full = sizeof(LOGPEN);
        break;
    case GdiKind::brush:
        record = &static_cast<GdiBrush*>(o)->log;
        full = sizeof(LOGBRUSH);
        break;
    case GdiKind::font:
        // This is the request as the caller made it, not the face that was matched for drawing.
        record = &static_cast<GdiFont*>(o)->log;
        full = sizeof(LOGFONTA);
        break;
    case GdiKind::bitmap: {
        const GdiBitmap* b = static_cast<GdiBitmap*>(o);
        bm.bmWidth = b->surface.width;
        bm.bmHeight = b->surface.height;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = b->mono ? 1 : 32;
        // Describes the packed row layout that CreateBitmap reads, not the surface's storage: a
        // width of 17 gives 4 bytes for monochrome and 68 for colour. bmBits stays null, so
        // callers get no pointer to the pixels.
        bm.bmWidthBytes = b->mono ? monoRowBytes(b->surface.width) : b->surface.width * 4;
        record = &bm;
        full = sizeof(BITMAP);
        break;
    }
    }
    // A null buffer asks for the full record size, whatever size was passed.
    if (!buffer) return full;
    if (size <= 0) return 0;
    // A short buffer gets the leading part of the record, never more than it holds.
    const int n = std::min(size, full);
    std::memcpy(buffer, record, static_cast<size_t>(n));
    return n;
}

int GetMapMode(HDC hdc) {
    Lock lock(GdiRegistry::lock());
    DeviceContext* dc = reg().find(hdc);
    return dc ? dc->mapMode : 0;
}

int SetMapMode(HDC hdc, int mode) {
    Lock lock(GdiRegistry::lock());
    DeviceContext* dc = reg().find(hdc);
    // Only the pixel mapping is drawn with; asking for another one is refused rather than
    // drawn wrongly.
    if (!dc || mode != MM_TEXT) return 0;
    const int old = dc->mapMode;
    dc->mapMode = mode;
    return old;
}

// The points are never changed, only the arguments checked. A count of 0 succeeds even with null
// points; a negative count fails.
BOOL DPtoLP(HDC hdc, LPPOINT points, int count) {
    Lock lock(GdiRegistry::lock());
    // In the pixel mapping device and logical coordinates are the same.
    return reg().find(hdc) && (count == 0 || (points && count > 0)) ? TRUE : FALSE;
}

int SetBkMode(HDC hdc, int mode) {
    Lock lock(GdiRegistry::lock());
    DeviceContext* dc = reg().find(hdc);
    // 0 can signal failure because neither accepted mode has that value.
    if (!dc || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
    const int old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}

int GetBkMode(HDC hdc) {
    Lock lock(GdiRegistry::lock());
    DeviceContext* dc = reg().find(hdc);
    return dc ? dc->bkMode : 0;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    Lock lock(GdiRegistry::lock());
    DeviceContext* dc = reg().find(hdc);
    if (!dc) return CLR_INVALID;
    const COLORREF old = dc->bkColor;
    // The top byte is dropped, so 0x02FF0000 is stored as 0xFF0000. A colour stored this way can
    // never equal CLR_INVALID, which keeps the error result distinct.
    dc->bkColor = color & 0xFFFFFF;
    return old;
}

COLORREF GetBkColor(HDC hdc) {
    Lock lock(GdiRegistry::lock());
    DeviceContext* dc = reg().find(hdc);
    return dc ? dc->bkColor : CLR_INVALID;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    Lock lock(GdiRegistry::lock());
    DeviceContext* dc = reg().find(hdc);
    if (!dc) return CLR_INVALID;
    const COLORREF old = dc->textColor;
    dc->textColor = color & 0xFFFFFF;
    return old;
}

COLORREF GetTextColor(HDC hdc) {
    Lock lock(GdiRegistry::lock());
    DeviceContext* dc = reg().find(hdc);
    return dc ? dc->textColor : CLR_INVALID;
}

// ---- Objects --------------------------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF color) {
    // The width travels in the x member of the POINT; y is not used as a width. Colour and width
    // are normalised in CreatePenIndirect.
    const LOGPEN l{static_cast<UINT>(style), POINT{width, 0}, color};
    return CreatePenIndirect(&l);
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
    Lock lock(GdiRegistry::lock());
    if (!pen) return nullptr;
    LOGPEN l = *pen;
    l.lopnColor &= 0xFFFFFF;
    // A negative width becomes 1, while 0 is kept. Large widths are stored unchanged too, so
    // GetObjectA reports them as requested.
    if (l.lopnWidth.x < 0) l.lopnWidth.x = 1;
    return static_cast<HPEN>(reg().add(std::make_unique<GdiPen>(l)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    const LOGBRUSH l{BS_SOLID, color, 0};
    return CreateBrushIndirect(&l);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    Lock lock(GdiRegistry::lock());
    if (!brush || (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL))
        return nullptr;  // hatches and patterns are not drawn by this layer
    LOGBRUSH l = *brush;
    l.lbColor &= 0xFFFFFF;
    return static_cast<HBRUSH>(reg().add(std::make_unique<GdiBrush>(l)));
}

// Each call adds another brush that is never freed, so callers should keep the handle and reuse
// it, as GetSysColorBrush does.
HBRUSH platformCreatePermanentBrush(COLORREF color) {
    Lock lock(GdiRegistry::lock());
    auto brush = std::make_unique<GdiBrush>(LOGBRUSH{BS_SOLID, color & 0xFFFFFF, 0});
    // With this flag DeleteObject reports success and leaves the brush alive, so a handle shared
    // between callers stays valid.
    brush->stock = true;
    return static_cast<HBRUSH>(reg().add(std::move(brush)));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    Lock lock(GdiRegistry::lock());
    if (width < 0 || height < 0 || planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32))
        return nullptr;
    const bool mono = bitsPerPixel == 1;
    HBITMAP h = newBitmap(width, height, mono);
    // For a zero side the handle names the shared default bitmap, whose pixels must not be
    // overwritten. Without bits the new surface keeps its initial fill of 0.
    if (!h || !bits || width == 0 || height == 0) return h;
    // The lookup cannot fail, since the bitmap was added under the lock that is still held.
    Surface& s = reg().find<GdiBitmap>(h, GdiKind::bitmap)->surface;
    const auto* src = static_cast<const uint8_t*>(bits);
    if (mono) {
        // Rows of whole 16-bit words, most significant bit first; a 1 bit is white.
        const int stride = monoRowBytes(width);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // For width 17 the stride is 4, so pixel x = 10, y = 1 is read from byte 5,
                // shifted right by 5. The caller's buffer must hold stride times height bytes; its
                // length cannot be checked here.
                const bool on = (src[static_cast<size_t>(y) * stride + x / 8] >> (7 - x % 8)) & 1;
                // Only these two values may enter a monochrome surface.
                s.row(y)[x] = on ? 0xFFFFFFu : 0u;
            }
    } else {
        // Little-endian 32-bit 0x00RRGGBB, the surface's own format.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // These rows have no padding: with width 10, pixel x = 2, y = 1 starts at byte 48.
                const uint8_t* p = src + (static_cast<size_t>(y) * width + x) * 4;
                // Reading single bytes puts no alignment demand on the caller's buffer. The fourth
                // byte is ignored: 11 22 33 FF in hex becomes 0x332211.
                s.row(y)[x] = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16);
            }
    }
    return h;
}

// To get a colour bitmap for a fresh memory context, pass the window or screen context here, not
// the memory one.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    Lock lock(GdiRegistry::lock());
    DeviceContext* dc = reg().find(hdc);
    if (!dc || width < 0 || height < 0) return nullptr;
    // A memory context is only as colourful as the bitmap it holds: a fresh one holds the
    // 1x1 monochrome bitmap, so bitmaps compatible with it are monochrome too.
    const bool mono = dc->type == DeviceContext::Type::memory && dc->bitmap && dc->bitmap->mono;
    return newBitmap(width, height, mono);
}
