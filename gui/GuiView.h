// A rectangular piece of the editor's window that paints itself and reacts to clicks, wheel
// turns and drops. The base of the frame and of every control; reference counted by hand.
#pragma once

#include <cstdint>

#include "gui/GuiCanvas.h"
#include "gui/GuiDropKind.h"
#include "gui/GuiPoint.h"
#include "gui/GuiRect.h"

class GuiFrame;

// Every view operation runs on the user-interface thread ([ui]); nothing is locked.
class GuiView {
public:
    // [ui] Count 1, marked for painting, clickable, drawn opaquely; hitArea = bounds.
    explicit GuiView(const GuiRect& bounds);
    GuiView(const GuiView&) = delete;
    GuiView& operator=(const GuiView&) = delete;

    // The 23 operations below keep this order: derived views rely on it.
    // [ui] Destroyed through release.
    virtual ~GuiView();
    // [ui] Draws the view; the default draws nothing.
    virtual void paint(GuiCanvas* canvas);
    // [ui] A mouse button went down at where; the default does nothing.
    virtual void onMouseDown(GuiCanvas* canvas, const GuiPoint& where);
    // [ui] Paints when marked, then clears the mark.
    virtual void paintIfDirty(GuiCanvas* canvas);
    // [ui] Offered dropped data at point; true when taken. The default declines.
    virtual bool acceptDrop(void** items, int32_t count, GuiDropKind kind, const GuiPoint& point);
    // [ui] The wheel turned by distance with the cursor at point; true when used.
    virtual bool turnWheel(GuiCanvas* canvas, const GuiPoint& point, float distance);
    // [ui] Focus hooks: nothing calls them; empty by default.
    virtual void focusLost(GuiCanvas* canvas);
    virtual void focusGained(GuiCanvas* canvas);
    // [ui] The paint mark.
    virtual bool needsPaint();
    virtual void markNeedsPaint(bool needed);
    // [ui]
    virtual void setClickable(bool on);
    virtual bool isClickable();
    // [ui] A second rectangle kept for the view's own use; the frame's routing ignores it.
    virtual void setHitArea(const GuiRect& r);
    virtual GuiRect& hitArea(GuiRect& out);
    // [ui] Whether the view draws its bitmaps keyed instead of opaquely.
    virtual void setTransparentDrawing(bool on);
    virtual bool usesTransparentDrawing();
    // [ui] Moves the view and marks it for painting; hitArea stays.
    virtual void setBounds(const GuiRect& r);
    // [ui]
    virtual void setOwnerFrame(GuiFrame* frame);
    // [ui] The frame dropped or took the view; both answer true by default.
    virtual bool detachedFrom(GuiFrame* frame);
    virtual bool attachedTo(GuiFrame* frame);
    // [ui] Nothing when the count is already 0 or less; at 0 the view is destroyed.
    virtual void release();
    virtual void retain();
    virtual int32_t referenceCount();

    // [ui] Where the view lies, in frame-window client coordinates.
    const GuiRect& viewBounds() const { return bounds; }
    // [ui] The frame whose child list holds the view, or null.
    GuiFrame* frame() const { return ownerFrame; }

protected:
    // The fields; the marks and the count are named apart from the operations that read them.
    int32_t references = 1;
    GuiRect bounds;
    GuiRect hitRect;
    GuiFrame* ownerFrame = nullptr;
    bool paintMark = true;
    bool clickable = true;
    bool transparentDrawing = false;

    // The frame sets ownerFrame directly when it adopts a view.
    friend class GuiFrame;
};
