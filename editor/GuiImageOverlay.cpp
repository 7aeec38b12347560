#include "editor/GuiImageOverlay.h"

#include "gui/GuiFrame.h"
#include "gui/GuiMouseState.h"

GuiImageOverlay::GuiImageOverlay(const GuiRect& bounds, ControlObserver* observer, int32_t tag,
                                 GuiBitmap* picture, const GuiRect& overlayRect,
                                 const GuiPoint& imageOffset)
    : GuiControl(bounds, observer, tag, picture),
      overlayRect(overlayRect),
      imageOffset(imageOffset) {}

void GuiImageOverlay::paint(GuiCanvas* canvas) {
    if (value() != 0.0f && backgroundBitmap != nullptr && canvas != nullptr)
        drawBitmap(backgroundBitmap, *canvas, overlayRect, imageOffset);
    markNeedsPaint(false);
}

void GuiImageOverlay::onMouseDown(GuiCanvas* canvas, const GuiPoint&) {
    if (!isClickable() || canvas == nullptr) return;
    if ((canvas->readMouseButtons() & buttonLeft) == 0) return;
    const bool show = value() == 0.0f;
    setValue(show ? 1.0f : 0.0f);
    if (show) {
        // A frame that already has a modal view refuses: the value is 1 and the control marked,
        // its bounds stay (and are what hiding puts back).
        savedBounds = bounds;
        if (ownerFrame != nullptr && ownerFrame->setModalChild(this)) {
            bounds = overlayRect;
            paint(canvas);
            if (observer != nullptr) observer->controlChanged(canvas, this);
        }
        markNeedsPaint(true);
        return;
    }
    bounds = savedBounds;
    if (ownerFrame != nullptr) {
        // Another view's modal state is not this control's to end.
        if (ownerFrame->currentModalChild() == this) ownerFrame->setModalChild(nullptr);
        ownerFrame->paint(canvas);
    }
    if (observer != nullptr) observer->controlChanged(canvas, this);
    markNeedsPaint(true);
}
