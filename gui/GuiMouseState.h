// Bits of the live mouse and modifier state that a canvas reads; they may be combined.
#pragma once

#include <cstdint>

enum GuiMouseState : int32_t {
    buttonLeft = 1,
    buttonMiddle = 2,
    buttonRight = 4,
    keyShift = 8,
    keyControl = 16,
    keyAlt = 32,
};
