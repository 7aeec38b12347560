// A rendered glyph of one character.
#pragma once

#include <cstdint>
#include <vector>

// A rendered glyph: coverage 0-255, row-major, placed relative to the pen on the baseline.
struct Glyph {
    int width = 0;
    int height = 0;
    int left = 0;     // from the pen position to the first column
    int top = 0;      // from the baseline up to the first row
    int advance = 0;  // pen movement in pixels
    std::vector<uint8_t> coverage;
};
