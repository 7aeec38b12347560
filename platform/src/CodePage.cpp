/*
 * Converts text between Windows-1252, UTF-8 and UTF-16, both for C++ callers and behind the two
 * Windows conversion calls. The codepage functions build whole strings and replace what they
 * cannot convert, reporting it through an optional flag. The exported calls check their arguments,
 * pick a converter by code page, and then either answer the length needed or copy the result.
 * UTF-8 passes through single code points on its way to or from UTF-16, while Windows-1252 maps
 * unit by unit through one table used in both directions.
 */
#include "CodePage.h"

#include <cstring>

#include "platform/Kernel.h"

namespace {
// Bytes 0x80-0x9F of Windows-1252; the five the code page leaves undefined map to the C1
// control of the same number, as the system's own table does.
constexpr char16_t high1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Outside 0x80-0x9F a byte equals its code point; inside, 0x80 gives U+20AC, for example.
char16_t from1252(unsigned char b) { return b >= 0x80 && b <= 0x9F ? high1252[b - 0x80] : b; }

// Leaves out unwritten on false. U+2122 is entry 25 of the table, so it becomes 0x80 + 25 = 0x99.
// U+0081 is found in the table and survives a round trip, while U+0080 is not there and is
// refused.
bool to1252(char16_t u, unsigned char* out) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
        *out = static_cast<unsigned char>(u);
        return true;
    }
    for (int i = 0; i < 32; ++i) {
        if (high1252[i] == u) {
            *out = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

// Expects a valid code point: surrogates are not checked here, so wideToUtf8 replaces lone ones
// first. U+20AC takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // Taking off 0x10000 leaves 20 bits, ten for each half: U+1F600 leaves 0xF600, which gives
        // D83D DE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 | (c >> 10));
        out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
}

bool knownCodePage(UINT cp) { return cp == CP_ACP || cp == CP_WINDOWS_1252 || cp == CP_UTF8; }
}  // namespace

namespace codepage {
std::u16string ansiToWide(std::string_view ansi) {
    std::u16string out;
    out.reserve(ansi.size());
    for (char c : ansi) out += from1252(static_cast<unsigned char>(c));
    return out;
}

// lossy is set to true on a loss but never cleared, so the caller must start it at false.
std::string wideToAnsi(std::u16string_view wide, bool* lossy, char replacement) {
    std::string out;
    out.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        unsigned char b;
        if (to1252(wide[i], &b)) {
            out += static_cast<char>(b);
            continue;
        }
        if (lossy) *lossy = true;
        out += replacement;
        // A surrogate pair is one character and one '?'.
        if (wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size() &&
            wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF)
            ++i;
    }
    return out;
}

std::string wideToUtf8(std::u16string_view wide, bool* invalid) {
    std::string out;
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            // Reverses the split in appendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner has no valid UTF-8 form.
            c = 0xFFFD;
            if (invalid) *invalid = true;
        }
        appendUtf8(out, c);
    }
    return out;
}

// Each malformed step yields one U+FFFD and moves on by a single byte. Input that ends after E2 82
// therefore gives two: one for the cut-off lead, one for the stray continuation byte.
std::u16string utf8ToWide(std::string_view utf8, bool* invalid) {
    std::u16string out;
    size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        int extra = b < 0x80             ? 0
                    : (b & 0xE0) == 0xC0 ? 1
                    : (b & 0xF0) == 0xE0 ? 2
                    : (b & 0xF8) == 0xF0 ? 3
                                         : -1;
        char32_t c = extra == 0   ? b
                     : extra == 1 ? (b & 0x1F)
                     : extra == 2 ? (b & 0x0F)
                                  : (b & 0x07);
        // extra must be tested before the cast, which would turn -1 into a huge number. The sum is
        // the index of the sequence's last byte, so it has to lie below the size.
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) < utf8.size();
        if (ok) {
            for (int k = 1; k <= extra; ++k) {
                const unsigned char t = static_cast<unsigned char>(utf8[i + k]);
                if ((t & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                c = (c << 6) | (t & 0x3F);
            }
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed too.
        static constexpr char32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
        // ok has to be tested first, since extra may be -1 and would index before the table. C0 80
        // decodes to 0, below the two-byte minimum of 0x80, and is refused.
        if (ok && (c < minimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
        if (!ok) {
            if (invalid) *invalid = true;
            out += u'\uFFFD';
            // Skipping just one byte lets a valid character right after a broken lead byte still
            // be decoded.
            ++i;
            continue;
        }
        appendUtf16(out, c);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}
}  // namespace codepage

// [any; no lock]
PLATFORM_API int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source,
                                            int sourceBytes, LPWSTR target, int targetUnits) {
    if (!knownCodePage(codePage) || !source || sourceBytes == 0 || sourceBytes < -1 ||
        targetUnits < 0 || (targetUnits > 0 && !target)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminator is converted and counted in the answer; with an explicit length a
    // terminator is included only if the source range holds one.
    const size_t length =
        sourceBytes == -1 ? std::strlen(source) + 1 : static_cast<size_t>(sourceBytes);
    const std::string_view in(source, length);
    std::u16string wide;
    if (codePage == CP_UTF8) {
        bool invalid = false;
        wide = codepage::utf8ToWide(in, &invalid);
        // Without this flag malformed bytes stay as U+FFFD and the call succeeds.
        if (invalid && (flags & MB_ERR_INVALID_CHARS)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
    } else {
        wide = codepage::ansiToWide(in);
    }
    const int needed = static_cast<int>(wide.size());
    if (targetUnits == 0) return needed;
    // A short buffer is refused before anything is copied, so the target keeps its contents.
    if (targetUnits < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(target, wide.data(), wide.size() * sizeof(WCHAR));
    return needed;
}

// [any; no lock]
PLATFORM_API int WINAPI WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR source, int sourceUnits,
                                            LPSTR target, int targetBytes, LPCSTR defaultChar,
                                            BOOL* usedDefault) {
    // UTF-8 can encode every code point, so a default character or a used-default flag is refused
    // for it.
    if (!knownCodePage(codePage) || !source || sourceUnits == 0 || sourceUnits < -1 ||
        targetBytes < 0 || (targetBytes > 0 && !target) ||
        (codePage == CP_UTF8 && (defaultChar || usedDefault))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t length = 0;
    if (sourceUnits == -1) {
        while (source[length]) ++length;
        ++length;
    } else {
        length = static_cast<size_t>(sourceUnits);
    }
    const std::u16string_view in(reinterpret_cast<const char16_t*>(source), length);
    std::string out;
    if (codePage == CP_UTF8) {
        // No flag is passed, so lone surrogates turn into U+FFFD without the caller being told.
        out = codepage::wideToUtf8(in);
    } else {
        bool lossy = false;
        // Only the first byte of defaultChar is used; a null or empty one means '?'.
        out = codepage::wideToAnsi(in, &lossy, defaultChar && *defaultChar ? *defaultChar : '?');
        if (usedDefault) *usedDefault = lossy ? TRUE : FALSE;
    }
    const int needed = static_cast<int>(out.size());
    // This size query comes after the conversion, so usedDefault is already filled in for it as
    // well.
    if (targetBytes == 0) return needed;
    if (targetBytes < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(target, out.data(), out.size());
    return needed;
}
