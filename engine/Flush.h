// The flush rule of the recursive paths: a float32 whose exponent bits are all zero (a zero
// or a subnormal) becomes +0.0, so silence never falls into slow subnormal arithmetic.
#pragma once

#include <bit>
#include <cstdint>

// Any thread; no lock. Branch-free: keeps the bits unless the exponent field is zero.
inline float flushed(float v) {
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    const uint32_t keep = 0u - static_cast<uint32_t>((bits & 0x7f800000u) != 0u);
    return std::bit_cast<float>(bits & keep);
}
