// A rectangle in device-context coordinates. Width is right - left, height bottom - top; a
// point lies inside when it is on or between both edges on both axes.
#pragma once

#include <cstdint>

#include "gui/GuiPoint.h"

struct GuiRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    // [any] Width and height; negative for an inverted rectangle.
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    // [any] Both edges count: the frame's hit tests rely on this rule.
    bool contains(const GuiPoint& p) const {
        return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom;
    }
    // [any] Whether the two share a pixel when drawn (drawing leaves out the right and bottom
    // edges).
    bool overlaps(const GuiRect& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};
static_assert(sizeof(GuiRect) == 16);
