// DrawTextA: any text, count, rectangle and format flags on a small bitmap.
#include "platform/Gdi.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {
constexpr size_t headerBytes = 13;
// DrawTextA may append up to four characters to the caller's text when asked to modify it.
constexpr size_t modifySlack = 5;
}  // namespace

// Header: four bytes of flags, four signed 16-bit rectangle sides, one count mode (even:
// the whole text with -1, odd: its byte count, or a count beyond it when the mode is 255).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < headerBytes) return 0;
    UINT format = 0;
    std::memcpy(&format, data, 4);
    int16_t sides[4];
    std::memcpy(sides, data + 4, 8);
    const uint8_t countMode = data[headerBytes - 1];
    const size_t textBytes = size - headerBytes;
    std::vector<char> text(data + headerBytes, data + size);
    text.resize(textBytes + modifySlack, '\0');
    int count = countMode % 2 == 0 ? -1 : static_cast<int>(textBytes);
    if (countMode == 255) count = static_cast<int>(textBytes) + 1;  // stops at the terminator
    RECT rect{sides[0], sides[1], sides[2], sides[3]};
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 48, 24);
    HGDIOBJ old = SelectObject(dc, bitmap);
    DrawTextA(dc, text.data(), count, &rect, format);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return 0;
}
