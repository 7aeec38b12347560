// Line styles of a canvas's pen; any other value draws solid.
#pragma once

#include <cstdint>

enum GuiDashStyle : int32_t {
    dashSolid = 0,
    dashDotted = 1,
};
