/*
 * Supplies the neutral behaviour that derived views inherit: hooks that do nothing or decline,
 * plain accessors, a paint mark and a reference count. setBounds raises the mark and paintIfDirty
 * draws and lowers it, both through virtual calls, so an override of needsPaint or markNeedsPaint
 * takes effect here too.
 */
#include "gui/GuiView.h"

GuiView::GuiView(const GuiRect& bounds) : bounds(bounds), hitRect(bounds) {}

GuiView::~GuiView() = default;

void GuiView::paint(GuiCanvas*) {}

void GuiView::onMouseDown(GuiCanvas*, const GuiPoint&) {}

void GuiView::paintIfDirty(GuiCanvas* canvas) {
    if (!needsPaint()) return;
    paint(canvas);
    // Cleared only after paint returns, so a mark set during painting is cleared with it.
    markNeedsPaint(false);
}

bool GuiView::acceptDrop(void**, int32_t, GuiDropKind, const GuiPoint&) { return false; }

bool GuiView::turnWheel(GuiCanvas*, const GuiPoint&, float) { return false; }

void GuiView::focusLost(GuiCanvas*) {}

void GuiView::focusGained(GuiCanvas*) {}

bool GuiView::needsPaint() { return paintMark; }

void GuiView::markNeedsPaint(bool needed) { paintMark = needed; }

void GuiView::setClickable(bool on) { clickable = on; }

bool GuiView::isClickable() { return clickable; }

void GuiView::setHitArea(const GuiRect& r) { hitRect = r; }

GuiRect& GuiView::hitArea(GuiRect& out) {
    out = hitRect;
    return out;
}

void GuiView::setTransparentDrawing(bool on) { transparentDrawing = on; }

bool GuiView::usesTransparentDrawing() { return transparentDrawing; }

void GuiView::setBounds(const GuiRect& r) {
    bounds = r;
    markNeedsPaint(true);
}

void GuiView::setOwnerFrame(GuiFrame* frame) { ownerFrame = frame; }

bool GuiView::detachedFrom(GuiFrame*) { return true; }

bool GuiView::attachedTo(GuiFrame*) { return true; }

void GuiView::release() {
    if (references <= 0) return;
    // The count starts at 1, so one release without a retain deletes the view; touch no member
    // afterwards.
    if (--references == 0) delete this;
}

void GuiView::retain() { ++references; }

int32_t GuiView::referenceCount() { return references; }
