// A pixel position in device-context coordinates: x grows to the right, y downward.
#pragma once

#include <cstdint>

struct GuiPoint {
    int32_t x = 0;
    int32_t y = 0;
};
static_assert(sizeof(GuiPoint) == 8);
