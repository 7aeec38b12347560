// Horizontal text alignment in a rectangle; any other value behaves as alignLeft.
#pragma once

#include <cstdint>

enum GuiTextAlign : int32_t {
    alignLeft = 0,
    alignCenter = 1,
    alignRight = 2,
};
