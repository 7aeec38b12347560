// The 8-bit Western character set that text arrives in, mapped to Unicode.
#pragma once

#include <cstdint>

// Code points of bytes 0x80 to 0x9F; 0 where the set leaves the byte undefined. Every other
// byte is its own code point.
inline uint32_t cp1252ToUnicode(uint8_t byte) {
    static constexpr uint16_t high[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    if (byte >= 0x80 && byte <= 0x9F) return high[byte - 0x80];
    return byte;
}
