// What a drop delivers to a view's acceptDrop.
#pragma once

#include <cstdint>

enum GuiDropKind : int32_t {
    // items: count pointers, each to a zero-terminated ANSI path in a block of 1024 bytes.
    dropFileNames = 0,
    // items: one pointer to the first byte of the text; count: the byte size of the block
    // holding it (its terminating zero and any slack included).
    dropText = 1,
};

// The size of each file name's block.
inline constexpr int32_t guiDropNameBytes = 1024;
