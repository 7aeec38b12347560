// Style bits of a font request; they may be combined.
#pragma once

#include <cstdint>

enum GuiFontStyle : int32_t {
    styleBold = 1,
    styleItalic = 2,
    styleUnderline = 4,
};
