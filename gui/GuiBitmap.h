// A picture from the library's own bitmap resources, shared by reference count and drawn onto
// a canvas opaquely or with the key colour see-through.
#pragma once

#include <cstdint>

#include "gui/GuiCanvas.h"
#include "gui/GuiPoint.h"
#include "gui/GuiRect.h"

// Drawn only on the user-interface thread: blitKeyed changes the bitmap in place for a moment.
class GuiBitmap {
public:
    // [ui] Loads the resource named by the low 16 bits of resourceId and keeps the whole
    // number; a missing resource leaves a bitmap of 0 x 0 that draws nothing. Count 1.
    explicit GuiBitmap(int32_t resourceId);
    GuiBitmap(const GuiBitmap&) = delete;
    GuiBitmap& operator=(const GuiBitmap&) = delete;

    // [ui]
    void retain();
    // [ui] Nothing when the count is already 0 or less; at 0 the bitmap is destroyed.
    void release();
    // [ui] Copies the bitmap's pixels from offset, of r's size, to r's top-left corner.
    void blit(GuiCanvas& canvas, const GuiRect& r, const GuiPoint& offset);
    // [ui] The same copy, except that pixels of exactly colorTransparentKey leave the canvas
    // unchanged. Builds the key mask on first use.
    void blitKeyed(GuiCanvas& canvas, const GuiRect& r, const GuiPoint& offset);

    // [ui]
    int32_t width() const { return pixelWidth; }
    int32_t height() const { return pixelHeight; }
    int32_t resourceId() const { return resourceNumber; }
    int32_t referenceCount() const { return references; }
    // [ui] The loaded bitmap and its key mask (null until the first blitKeyed).
    HBITMAP bitmapHandle() const { return bitmap; }
    HBITMAP keyMaskHandle() const { return keyMask; }

private:
    ~GuiBitmap();
    // The bitmap's size in the source context's logical units.
    SIZE logicalSize(HDC source) const;
    void buildKeyMask(HDC canvasDc);

    int32_t resourceNumber;
    int32_t references = 1;
    int32_t pixelWidth = 0;
    int32_t pixelHeight = 0;
    HBITMAP bitmap = nullptr;
    HBITMAP keyMask = nullptr;
};
