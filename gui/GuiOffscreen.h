// A canvas drawing into a memory bitmap of its own: a control composes its picture here and
// copies it to the window in one block transfer.
#pragma once

#include <cstdint>

#include "gui/GuiCanvas.h"

class GuiFrame;

class GuiOffscreen : public GuiCanvas {
public:
    // [ui] A width x height canvas, every pixel in background, in the colour depth of the
    // frame's window (the screen's when the frame has none).
    GuiOffscreen(GuiFrame* frame, int32_t width, int32_t height, GuiColor background);
    // [ui] Deletes the memory device context, then its bitmap, then the canvas's objects.
    ~GuiOffscreen() override;

    // [ui] Copies r's size from this canvas at offset to the destination at r's top-left.
    void blitTo(GuiCanvas& destination, GuiRect r, GuiPoint offset);

private:
    HBITMAP memoryBitmap = nullptr;
};
