// A colour of the toolkit and the ten module-wide named colours.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

// Passed by value as one 32-bit word. The fourth byte travels with the colour but is read by
// no operation and never reaches the drawing calls.
struct GuiColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t unused = 0;

    bool operator==(const GuiColor&) const = default;
};
static_assert(sizeof(GuiColor) == 4);

// [any] The drawing calls' colour value: red | green << 8 | blue << 16.
inline COLORREF toColorRef(GuiColor c) {
    return static_cast<COLORREF>(c.red) | static_cast<COLORREF>(c.green) << 8 |
           static_cast<COLORREF>(c.blue) << 16;
}

// Filled when the library is loaded. The key colour of bitmaps is a setting of its own, even
// though it holds the same value as colorWhite.
extern const GuiColor colorTransparentKey;
extern const GuiColor colorBlack;
extern const GuiColor colorWhite;
extern const GuiColor colorGrey;
extern const GuiColor colorRed;
extern const GuiColor colorGreen;
extern const GuiColor colorBlue;
extern const GuiColor colorYellow;
extern const GuiColor colorCyan;
extern const GuiColor colorMagenta;
