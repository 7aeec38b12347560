// Where a device context's drawing lands right now: a surface, the offset of the context's
// (0, 0) in it, the clip in surface coordinates, and whether the surface is monochrome.
// Resolved afresh for every operation, because a window can move, resize or die between.
#pragma once

#include "Rects.h"
#include "Surface.h"

struct PixelTarget {
    Surface* surface = nullptr;
    POINT origin{0, 0};
    RECT clip{0, 0, 0, 0};  // surface coordinates, already cut to the surface
    bool mono = false;

    bool valid() const { return surface != nullptr; }
    bool inClip(long long sx, long long sy) const {
        return sx >= clip.left && sx < clip.right && sy >= clip.top && sy < clip.bottom;
    }
    // A rectangle of context coordinates in surface coordinates; extreme values saturate
    // instead of overflowing.
    RECT toSurface(long long left, long long top, long long right, long long bottom) const {
        auto cut = [](long long v) { return static_cast<LONG>(std::clamp(v, -limit, limit)); };
        return RECT{cut(left + origin.x), cut(top + origin.y), cut(right + origin.x),
                    cut(bottom + origin.y)};
    }
    RECT toSurface(const RECT& r) const { return toSurface(r.left, r.top, r.right, r.bottom); }
    // A drawing colour as the surface can hold it: monochrome takes the nearer of black and
    // white.
    uint32_t toDevice(uint32_t rgb) const {
        if (!mono) return rgb & 0xFFFFFFu;
        const unsigned sum = ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF);
        return sum >= 383 ? 0xFFFFFFu : 0u;
    }
    // Plots at context coordinates, inside the clip only.
    void plot(long long x, long long y, uint32_t devicePixel) {
        const long long sx = x + origin.x, sy = y + origin.y;
        if (inClip(sx, sy)) surface->row(static_cast<int>(sy))[sx] = devicePixel;
    }

    static constexpr long long limit = 1LL << 30;
};
