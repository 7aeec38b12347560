/*
 * Keeps one value finite and decides when it must be redrawn and reported. setValue stores a
 * finite number plus a mark saying whether it replaced a non-finite one; needsPaint compares both
 * with what was recorded at the last paint. An edit therefore runs in order: setValue, clampValue,
 * notifyIfChanged, and only then a paint, whose markNeedsPaint(false) makes the two sides equal
 * again.
 */
#include "editor/GuiControl.h"

#include <bit>
#include <cmath>

#include "editor/EditorBase.h"
#include "gui/GuiFrame.h"

GuiControl::GuiControl(const GuiRect& bounds, ControlObserver* observer, int32_t tag,
                       GuiBitmap* background)
    : GuiView(bounds),
      observer(observer),
      tag(tag),
      backgroundBitmap(background) {
    transparentDrawing = false;
    clickable = true;
    if (backgroundBitmap != nullptr) backgroundBitmap->retain();
}

GuiControl::~GuiControl() {
    if (backgroundBitmap != nullptr) backgroundBitmap->release();
}

bool GuiControl::needsPaint() {
    return painted != value() || paintedStandIn != standIn.load(std::memory_order_relaxed) ||
           GuiView::needsPaint();
}

void GuiControl::markNeedsPaint(bool needed) {
    GuiView::markNeedsPaint(needed);
    const float v = value();
    if (!needed) {
        painted = v;
        paintedStandIn = standIn.load(std::memory_order_relaxed);
    } else {
        // Any number other than the value itself; -1 unless that is the value.
        painted = std::bit_cast<uint32_t>(v) == std::bit_cast<uint32_t>(-1.0f) ? 0.0f : -1.0f;
    }
}

// Nothing follows the call because, outside a tracking loop, the host may close the editor during
// it and take this control along.
void GuiControl::serviceIdle() {
    if (EditorBase* editor = owningEditor()) editor->serviceIdle();
}

void GuiControl::setValue(float v) {
    currentValue.store(finite(v), std::memory_order_relaxed);
    standIn.store(!std::isfinite(v), std::memory_order_relaxed);
}

float GuiControl::value() { return currentValue.load(std::memory_order_relaxed); }

void GuiControl::setMinimum(float v) { lowest = v; }
float GuiControl::minimum() { return lowest; }
void GuiControl::setMaximum(float v) { highest = v; }
float GuiControl::maximum() { return highest; }
void GuiControl::setPaintedValue(float v) { painted = v; }
float GuiControl::paintedValue() { return painted; }
void GuiControl::setDefaultValue(float v) { defaultNumber = v; }
float GuiControl::defaultValue() { return defaultNumber; }
void GuiControl::setTag(int32_t newTag) { tag = newTag; }

void GuiControl::setBackground(GuiBitmap* bitmap) {
    // Retained before the old one is released: setting again the bitmap whose only reference
    // the control holds must not free it on the way.
    if (bitmap != nullptr) bitmap->retain();
    if (backgroundBitmap != nullptr) backgroundBitmap->release();
    backgroundBitmap = bitmap;
}

GuiBitmap* GuiControl::background() { return backgroundBitmap; }
void GuiControl::setWheelStep(float newStep) { step = newStep; }
float GuiControl::wheelStep() { return step; }

void GuiControl::clampValue() {
    float v = value();
    if (std::isnan(v)) v = finite(v);
    if (v > highest)
        v = highest;
    else if (v < lowest)
        v = lowest;
    setValue(v);
}

EditorBase* GuiControl::owningEditor() const {
    if (ownerFrame == nullptr) return nullptr;
    return dynamic_cast<EditorBase*>(ownerFrame->editorLink());
}

// Leaves the stored value alone. A lowest of +infinity, for example, lifts v to +infinity, which
// the last check turns into 1.
float GuiControl::clampedValue() {
    float v = finite(value());
    if (v > highest) v = highest;
    if (v < lowest) v = lowest;
    // Bounds that are themselves not finite leave the range of 0 to 1.
    if (!std::isfinite(v)) v = std::isnan(v) ? 0.0f : (v > 0.0f ? 1.0f : 0.0f);
    return v;
}

// Tests for a due repaint, not for a new value, so marking the control first forces a notice. A
// wheel step up at a painted 1.0 clamps back to 1.0 and reports nothing.
void GuiControl::notifyIfChanged(GuiCanvas* canvas) {
    if (observer != nullptr && needsPaint()) observer->controlChanged(canvas, this);
}

void GuiControl::drawBitmap(GuiBitmap* bitmap, GuiCanvas& canvas, const GuiRect& r,
                            const GuiPoint& offset) {
    if (usesTransparentDrawing())
        bitmap->blitKeyed(canvas, r, offset);
    else
        bitmap->blit(canvas, r, offset);
}

// NaN is handled first because the default may itself be infinite and then still needs a bound.
// With the initial settings NaN gives 0.5, +infinity 1 and -infinity 0, while 7 stays 7.
float GuiControl::finite(float v) const {
    if (std::isnan(v)) v = defaultNumber;
    if (std::isinf(v)) v = v > 0.0f ? highest : lowest;
    return std::isfinite(v) ? v : 0.0f;
}
