/*
 * Flips a value between 0 and 1 on a left click and paints the matching bitmap half. The click
 * stores, paints, then notifies, so the observer already finds the new value in the control.
 */
#include "editor/GuiToggle.h"

#include <cmath>

#include "gui/GuiMouseState.h"

GuiToggle::GuiToggle(const GuiRect& bounds, ControlObserver* observer, int32_t tag,
                     GuiBitmap* bitmap)
    : GuiControl(bounds, observer, tag, bitmap) {}

void GuiToggle::paint(GuiCanvas* canvas) {
    if (backgroundBitmap != nullptr && canvas != nullptr) {
        // The offset is the first bitmap row drawn: with a bitmap 36 pixels high, 18 for a nonzero
        // value, otherwise 0.
        const int32_t offsetY = value() != 0.0f ? backgroundBitmap->height() / 2 : 0;
        drawBitmap(backgroundBitmap, *canvas, bounds, GuiPoint{0, offsetY});
    }
    markNeedsPaint(false);
}

void GuiToggle::onMouseDown(GuiCanvas* canvas, const GuiPoint&) {
    if (!isClickable() || canvas == nullptr) return;
    if ((canvas->readMouseButtons() & buttonLeft) == 0) return;
    // Truncated from a finite value inside the range: nothing the host sent can overflow it.
    setValue(std::trunc(clampedValue()) != 0.0f ? 0.0f : 1.0f);
    paint(canvas);
    if (observer != nullptr) observer->controlChanged(canvas, this);
}
