// A key event as the dispatcher hands it to the editor.
#pragma once

#include <cstdint>

struct KeyRecord {
    int32_t character;   // the dispatch index argument
    uint8_t virtualKey;  // low 8 bits of the dispatch value argument
    uint8_t modifiers;   // low 8 bits of the dispatch opt argument, truncated to an integer
};
