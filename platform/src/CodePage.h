// Conversions between the ANSI code page (Windows-1252), UTF-16 and the file system's UTF-8.
#pragma once

#include <string>
#include <string_view>

// [any; no lock] Pure functions.
namespace codepage {
std::u16string ansiToWide(std::string_view ansi);
// Characters 1252 lacks become the replacement and set *lossy (when given).
std::string wideToAnsi(std::u16string_view wide, bool* lossy = nullptr, char replacement = '?');
// Unpaired surrogates become U+FFFD; *invalid is set when there were any.
std::string wideToUtf8(std::u16string_view wide, bool* invalid = nullptr);
// Malformed sequences become U+FFFD; *invalid is set when there were any.
std::u16string utf8ToWide(std::string_view utf8, bool* invalid = nullptr);

inline std::string ansiToUtf8(std::string_view ansi) { return wideToUtf8(ansiToWide(ansi)); }
inline std::string utf8ToAnsi(std::string_view utf8, bool* lossy = nullptr) {
    return wideToAnsi(utf8ToWide(utf8), lossy);
}
}  // namespace codepage
