// Reads BMP files: 1-, 4- and 8-bit palette images, 16-, 24- and 32-bit direct colour
// (uncompressed, or 16/32 bits with bit-field masks), bottom-up or top-down, with the
// core, info and later header forms. Every size is checked against the buffer; anything
// else, or anything truncated, is refused.
#pragma once

#include <cstddef>

#include "Surface.h"

// [any; no lock] True with the image in out; false leaves out untouched.
bool readBmp(const void* bytes, size_t size, Surface& out);
