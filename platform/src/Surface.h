// A pixel surface: the memory a window or a bitmap draws into. Pixels are 32-bit
// 0x00RRGGBB, row-major, top row first. Shared by the window side (each top-level window
// owns one the size of its client area) and the drawing side (device contexts and bitmaps).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/WinTypes.h"

struct Surface {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // width * height, row-major, top-down

    Surface() = default;
    Surface(int w, int h, uint32_t fill = 0) { resize(w, h, fill); }

    // [any, owns the surface; no lock] Negative sizes give an empty surface.
    void resize(int w, int h, uint32_t fill = 0) {
        width = std::max(0, w);
        height = std::max(0, h);
        pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
    }

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    uint32_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * width; }
    const uint32_t* row(int y) const { return pixels.data() + static_cast<size_t>(y) * width; }

    // Out-of-range reads give 0 and out-of-range writes are dropped.
    uint32_t get(int x, int y) const { return contains(x, y) ? row(y)[x] : 0u; }
    void set(int x, int y, uint32_t p) {
        if (contains(x, y)) row(y)[x] = p;
    }

    // Fills [left,right) x [top,bottom), cut to the surface.
    void fill(RECT r, uint32_t p) {
        r = clipped(r);
        for (int y = r.top; y < r.bottom; ++y) std::fill(row(y) + r.left, row(y) + r.right, p);
    }

    RECT bounds() const { return RECT{0, 0, width, height}; }
    RECT clipped(RECT r) const {
        r.left = std::max<LONG>(r.left, 0);
        r.top = std::max<LONG>(r.top, 0);
        r.right = std::min<LONG>(r.right, width);
        r.bottom = std::min<LONG>(r.bottom, height);
        if (r.right < r.left) r.right = r.left;
        if (r.bottom < r.top) r.bottom = r.top;
        return r;
    }

    // COLORREF is 0x00BBGGRR; surface pixels are 0x00RRGGBB.
    static uint32_t fromColorRef(COLORREF c) {
        return (static_cast<uint32_t>(GetRValue(c)) << 16) |
               (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
    }
    static COLORREF toColorRef(uint32_t p) {
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // RGBA bytes in memory order, as an image file wants them (alpha opaque).
    static void toRgba(uint32_t p, uint8_t out[4]) {
        out[0] = static_cast<uint8_t>((p >> 16) & 0xFF);
        out[1] = static_cast<uint8_t>((p >> 8) & 0xFF);
        out[2] = static_cast<uint8_t>(p & 0xFF);
        out[3] = 0xFF;
    }
};
