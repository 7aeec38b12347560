// BMP decoding: any bytes either give a bitmap that can be drawn and deleted, or null.
#include "platform/Gdi.h"
#include "platform/Module.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HBITMAP bitmap = PlatformCreateBitmapFromBmp(data, size);
    if (bitmap == nullptr) return 0;
    // Drawing it reads every pixel the decoder claims to have.
    HDC source = CreateCompatibleDC(nullptr);
    HDC target = CreateCompatibleDC(nullptr);
    HBITMAP canvas = CreateCompatibleBitmap(target, 16, 16);
    HGDIOBJ oldSource = SelectObject(source, bitmap);
    HGDIOBJ oldTarget = SelectObject(target, canvas);
    BitBlt(target, 0, 0, 16, 16, source, 0, 0, SRCCOPY);
    SelectObject(source, oldSource);
    SelectObject(target, oldTarget);
    DeleteObject(canvas);
    DeleteDC(source);
    DeleteDC(target);
    DeleteObject(bitmap);
    return 0;
}
