#include "gui/GuiOffscreen.h"

#include "gui/GuiFrame.h"

GuiOffscreen::GuiOffscreen(GuiFrame* frame, int32_t width, int32_t height, GuiColor background)
    : GuiCanvas(nullptr, nullptr) {
    HWND reference = frame != nullptr ? frame->frameWindow() : nullptr;
    HDC windowDc = GetDC(reference);
    dc = CreateCompatibleDC(windowDc);
    // Compatible with the window's context: the new memory context holds a 1x1 monochrome
    // bitmap, and a bitmap compatible with that would be monochrome too.
    memoryBitmap = CreateCompatibleBitmap(windowDc, width, height);
    SelectObject(dc, memoryBitmap);
    ReleaseDC(reference, windowDc);
    setBrushColor(background);
    penColor = background;
    rebuildPen();
    fillRectInside(GuiRect{0, 0, width, height});
    outlineRect(GuiRect{0, 0, width, height});
}

GuiOffscreen::~GuiOffscreen() {
    // The context goes first so that the bitmap, pen and brush are no longer selected
    // anywhere when they are deleted.
    DeleteDC(dc);
    dc = nullptr;
    if (memoryBitmap != nullptr) DeleteObject(memoryBitmap);
}

void GuiOffscreen::blitTo(GuiCanvas& destination, GuiRect r, GuiPoint offset) {
    BitBlt(destination.deviceContext(), r.left, r.top, r.width(), r.height(), dc, offset.x,
           offset.y, SRCCOPY);
}
