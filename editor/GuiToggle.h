// An on/off button painted from a bitmap holding both states one above the other: the upper
// half off, the lower half on; the control's bounds are one half in size.
#pragma once

#include <cstdint>

#include "editor/GuiControl.h"

// [ui] for every operation, as for every control.
class GuiToggle : public GuiControl {
public:
    // [ui] Holds one reference on bitmap when it is not null.
    GuiToggle(const GuiRect& bounds, ControlObserver* observer, int32_t tag, GuiBitmap* bitmap);

    // [ui] The lower (on) half for any value other than 0, the upper half for 0.
    void paint(GuiCanvas* canvas) override;
    // [ui] A left click: 0 when the value truncates to a nonzero number, else 1 (so 0.3 becomes
    // 1); paints at once and tells the observer on every click.
    void onMouseDown(GuiCanvas* canvas, const GuiPoint& where) override;
};
