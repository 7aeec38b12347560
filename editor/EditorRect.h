// The editor's rectangle as the host reads it through the address the editor hands out.
#pragma once

#include <cstddef>
#include <cstdint>

struct EditorRect {
    int16_t top;
    int16_t left;
    int16_t bottom;  // the height when top is 0
    int16_t right;   // the width when left is 0
};
static_assert(sizeof(EditorRect) == 8);
static_assert(offsetof(EditorRect, top) == 0 && offsetof(EditorRect, left) == 2 &&
              offsetof(EditorRect, bottom) == 4 && offsetof(EditorRect, right) == 6);
