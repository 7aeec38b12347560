// Names, extensions and option words are compared without regard to case, in ASCII only (a
// byte of a UTF-8 name is never changed).
#pragma once

#include <algorithm>
#include <cctype>
#include <string>

inline std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) {
        return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c);
    });
    return s;
}
