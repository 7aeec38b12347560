/*
 * Formats numbers through snprintf, then drops the sign of a result that shows only zeros.
 */
#include "tools/support/NumberText.h"

#include <cstdio>

namespace {

// "-0", "-0.00" and the like lose the sign; any other text stays.
std::string unsignedZero(std::string text) {
    // Any digit other than 0 keeps the sign: "-0.00" becomes "0.00", while "-0.05" stays.
    if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos)
        text.erase(0, 1);
    return text;
}

}  // namespace

std::string fixedText(double v, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return unsignedZero(text);
}

std::string significantText(double v, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    return unsignedZero(text);
}
