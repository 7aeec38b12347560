// The eight fonts of the toolkit: a face and a default size for each id.
#pragma once

#include <cstdint>

// Any other value passed where a font id is expected falls back to fontArialBold12.
enum GuiFontId : int32_t {
    fontArialBold12 = 0,  // always bold, whatever the style bits say
    fontArial18 = 1,
    fontArial14 = 2,
    fontArial12 = 3,
    fontArial11 = 4,
    fontArial10 = 5,
    fontSmall10 = 6,   // its size is a cell height (a positive request height)
    fontSymbol13 = 7,  // decorative family
};

inline constexpr int32_t guiFontCount = 8;

struct GuiFontEntry {
    const char* face;
    // Pixels; the request height is its negation, so a negative size asks for a cell height.
    int32_t size;
};

// Filled when the library is loaded; indexed by GuiFontId.
extern const GuiFontEntry fontTable[guiFontCount];
