/*
 * Loads a bitmap resource once and draws it through short-lived memory device contexts, either as
 * a plain copy or with one colour left see-through. The first keyed draw builds a one-bit mask
 * that stays with the bitmap until destruction, and later ones reuse it. When that mask marks no
 * pixel and the canvas suits, a keyed draw hands over to the plain one. Otherwise it joins canvas
 * and picture off screen, changing the loaded bitmap on the way and putting it back before
 * returning.
 */
#include "gui/GuiBitmap.h"

#include "host/ModuleHandle.h"

GuiBitmap::GuiBitmap(int32_t resourceId) : resourceNumber(resourceId) {
    // Only the low 16 bits pick the resource: 0x10005 loads number 5, while resourceNumber keeps
    // 0x10005.
    bitmap =
        LoadBitmapA(moduleHandle, MAKEINTRESOURCEA(static_cast<uint32_t>(resourceId) & 0xFFFF));
    BITMAP description{};
    if (bitmap != nullptr && GetObjectA(bitmap, sizeof(description), &description) != 0) {
        pixelWidth = description.bmWidth;
        pixelHeight = description.bmHeight;
        colourPicture = description.bmBitsPixel != 1;
    }
}

GuiBitmap::~GuiBitmap() {
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (keyMask != nullptr) DeleteObject(keyMask);
}

void GuiBitmap::retain() { ++references; }

void GuiBitmap::release() {
    if (references <= 0) return;
    // The destructor is private and the object deletes itself, so it must come from new, and a
    // caller must not touch it after giving up the last reference.
    if (--references == 0) delete this;
}

void GuiBitmap::blit(GuiCanvas& canvas, const GuiRect& r, const GuiPoint& offset) {
    if (bitmap == nullptr) return;
    HDC source = CreateCompatibleDC(canvas.deviceContext());
    HGDIOBJ previous = SelectObject(source, bitmap);
    BitBlt(canvas.deviceContext(), r.left, r.top, r.width(), r.height(), source, offset.x, offset.y,
           SRCCOPY);
    // GDI lets a bitmap be selected into only one device context at a time, so it is let go here
    // for the next draw to select.
    SelectObject(source, previous);
    DeleteDC(source);
}

SIZE GuiBitmap::logicalSize(HDC source) const {
    BITMAP description{};
    GetObjectA(bitmap, sizeof(description), &description);
    POINT size{description.bmWidth, description.bmHeight};
    DPtoLP(source, &size, 1);
    return SIZE{size.x, size.y};
}

void GuiBitmap::buildKeyMask(HDC canvasDc) {
    HDC source = CreateCompatibleDC(canvasDc);
    HGDIOBJ sourcePrevious = SelectObject(source, bitmap);
    SIZE size = logicalSize(source);
    HDC maskDc = CreateCompatibleDC(canvasDc);
    HBITMAP mask = CreateBitmap(size.cx, size.cy, 1, 1, nullptr);
    HGDIOBJ maskPrevious = SelectObject(maskDc, mask);
    SetMapMode(source, GetMapMode(canvasDc));
    // Colour to monochrome: pixels equal to the source's background colour become 1.
    COLORREF background = SetBkColor(source, toColorRef(colorTransparentKey));
    BitBlt(maskDc, 0, 0, size.cx, size.cy, source, 0, 0, SRCCOPY);
    SetBkColor(source, background);
    // Looked at once per bitmap: most pictures have no see-through pixel, and their keyed
    // copies can then take the plain path.
    keyMaskEmpty = true;
    // A mask bit of 0 reads back as black, so the scan stops at the first key pixel; a picture
    // without one is read in full.
    for (int y = 0; y < size.cy && keyMaskEmpty; ++y)
        for (int x = 0; x < size.cx && keyMaskEmpty; ++x)
            keyMaskEmpty = GetPixel(maskDc, x, y) == RGB(0, 0, 0);
    SelectObject(maskDc, maskPrevious);
    SelectObject(source, sourcePrevious);
    DeleteDC(maskDc);
    DeleteDC(source);
    keyMask = mask;
}

bool GuiBitmap::keyedEqualsPlain(HDC canvasDc) const {
    if (!keyMaskEmpty || !colourPicture || GetMapMode(canvasDc) != MM_TEXT) return false;
    // A monochrome canvas would see the masked sums and the plain copy converted differently.
    BITMAP target{};
    HGDIOBJ selected = GetCurrentObject(canvasDc, OBJ_BITMAP);
    return selected == nullptr || GetObjectA(selected, sizeof(target), &target) == 0 ||
           target.bmBitsPixel != 1;
}

void GuiBitmap::blitKeyed(GuiCanvas& canvas, const GuiRect& r, const GuiPoint& offset) {
    if (bitmap == nullptr) return;
    HDC canvasDc = canvas.deviceContext();
    // Has to come before the test below, which relies on what the mask scan found.
    if (keyMask == nullptr) buildKeyMask(canvasDc);
    if (keyedEqualsPlain(canvasDc)) {
        blit(canvas, r, offset);
        return;
    }

    HDC source = CreateCompatibleDC(canvasDc);
    HGDIOBJ sourcePrevious = SelectObject(source, bitmap);
    SIZE size = logicalSize(source);
    const int w = size.cx;
    const int h = size.cy;
    HDC inverse = CreateCompatibleDC(canvasDc);
    HDC maskDc = CreateCompatibleDC(canvasDc);
    HDC background = CreateCompatibleDC(canvasDc);
    HDC save = CreateCompatibleDC(canvasDc);
    HGDIOBJ maskPrevious = SelectObject(maskDc, keyMask);
    HBITMAP inverseBits = CreateBitmap(w, h, 1, 1, nullptr);
    // Made from the canvas, not from a new memory context: that one starts with a monochrome
    // bitmap and would yield monochrome copies.
    HBITMAP backgroundBits = CreateCompatibleBitmap(canvasDc, w, h);
    HBITMAP saveBits = CreateCompatibleBitmap(canvasDc, w, h);
    HGDIOBJ inversePrevious = SelectObject(inverse, inverseBits);
    HGDIOBJ backgroundPrevious = SelectObject(background, backgroundBits);
    HGDIOBJ savePrevious = SelectObject(save, saveBits);

    BitBlt(save, 0, 0, w, h, source, 0, 0, SRCCOPY);
    BitBlt(inverse, 0, 0, w, h, maskDc, 0, 0, NOTSRCCOPY);
    // Lines the canvas up with the whole picture. With r.left 50 and offset.x 20, canvas column 30
    // lands in column 0 and column 50 in column 20, which the last copy to the canvas takes back
    // to 50.
    BitBlt(background, 0, 0, w, h, canvasDc, r.left - offset.x, r.top - offset.y, SRCCOPY);
    // Drawn in colour, mask bits of 1 turn white and 0 black, so the AND keeps the canvas under
    // key pixels and blackens the rest.
    BitBlt(background, 0, 0, w, h, maskDc, 0, 0, SRCAND);
    // The opposite cut: the picture's key pixels turn black. Each pixel is now black on one side,
    // so the OR that follows joins both without mixing colours.
    BitBlt(source, 0, 0, w, h, inverse, 0, 0, SRCAND);
    BitBlt(background, 0, 0, w, h, source, 0, 0, SRCPAINT);
    BitBlt(canvasDc, r.left, r.top, r.width(), r.height(), background, offset.x, offset.y, SRCCOPY);
    // The cut was made in the loaded bitmap itself, so its pixels must be restored before anything
    // draws it again.
    BitBlt(source, 0, 0, w, h, save, 0, 0, SRCCOPY);

    SelectObject(inverse, inversePrevious);
    SelectObject(background, backgroundPrevious);
    SelectObject(save, savePrevious);
    SelectObject(maskDc, maskPrevious);
    SelectObject(source, sourcePrevious);
    DeleteObject(inverseBits);
    DeleteObject(backgroundBits);
    DeleteObject(saveBits);
    DeleteDC(source);
    DeleteDC(inverse);
    DeleteDC(maskDc);
    DeleteDC(background);
    DeleteDC(save);
}
