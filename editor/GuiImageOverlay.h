// A clickable area that, when clicked, shows a picture over a larger rectangle and takes all
// input as the frame's modal child until it is clicked again. Value 0 hidden, 1 shown.
#pragma once

#include <cstdint>

#include "editor/GuiControl.h"

// [ui] for every operation, as for every control.
class GuiImageOverlay : public GuiControl {
public:
    // [ui] picture is the control's background; overlayRect is what the control covers, and
    // the picture fills, while shown; imageOffset the picture's pixel at its top-left.
    GuiImageOverlay(const GuiRect& bounds, ControlObserver* observer, int32_t tag,
                    GuiBitmap* picture, const GuiRect& overlayRect, const GuiPoint& imageOffset);

    // [ui] The picture over overlayRect while shown; nothing while hidden.
    void paint(GuiCanvas* canvas) override;
    // [ui] A left click shows the picture (the control becomes the frame's modal child, its
    // bounds overlayRect) or hides it again (own bounds back, the whole frame repainted); the
    // observer is told either way.
    void onMouseDown(GuiCanvas* canvas, const GuiPoint& where) override;

    // [ui] The control's own bounds, kept while the picture shows.
    const GuiRect& savedBoundsWhileShown() const { return savedBounds; }

private:
    GuiRect overlayRect;
    GuiRect savedBounds{0, 0, 0, 0};
    GuiPoint imageOffset;
};
