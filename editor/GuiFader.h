// The vertical slider: a track bitmap with a handle bitmap that moves along a fixed travel,
// painted through an offscreen, dragged in a modal loop that keeps the host alive, with a fine
// mode (Shift), a reset to the default value (Ctrl+click) and the mouse wheel.
#pragma once

#include <cstdint>

#include "editor/GuiControl.h"

// Bits of a fader's style; independent of each other.
enum GuiFaderStyle : int32_t {
    // Painting puts value 0 at the top (else value 1 is at the top).
    faderDrawFromTop = 0x20,
    // Dragging maps the top of the travel to value 1 (else to value 0).
    faderDragFromBottom = 0x40,
};

// [ui] for every operation, as for every control.
class GuiFader : public GuiControl {
public:
    // [ui] travelStart and travelEnd are window y positions of the travel's ends; holds one
    // reference on handle and one on background when they are not null. Grabs anywhere, keyed
    // handle, fine factor 10.
    GuiFader(const GuiRect& bounds, ControlObserver* observer, int32_t tag, int32_t travelStart,
             int32_t travelEnd, GuiBitmap* handle, GuiBitmap* background,
             const GuiPoint& backgroundOffset, int32_t faderStyle);
    // [ui] Releases the handle.
    ~GuiFader() override;

    // [ui] Track and handle composed offscreen, then one block transfer to the window.
    void paint(GuiCanvas* canvas) override;
    // [ui] Ctrl+click resets; a left click (on the handle unless grabbing anywhere) runs the
    // drag loop until the button is released, between an edit start and an edit end notice.
    void onMouseDown(GuiCanvas* canvas, const GuiPoint& where) override;
    // [ui] One wheel step moves the value by the wheel step (a tenth of it with Shift).
    bool turnWheel(GuiCanvas* canvas, const GuiPoint& point, float distance) override;

    // [ui]
    virtual void setKeyedHandle(bool on);
    virtual void setGrabAnywhere(bool on);
    virtual bool grabAnywhere();
    // [ui] x: the handle's left edge inside the fader; y: added to its computed top.
    virtual void setHandleOffset(const GuiPoint& offset);
    // [ui] Retains the new one, then releases the old one; the handle's sizes stay those taken
    // at construction.
    virtual void setHandle(GuiBitmap* bitmap);
    virtual GuiBitmap* handle();
    virtual void setFineFactor(float factor);
    virtual float fineFactor();

    // [ui] The window y of the handle's top edge as last painted.
    int32_t handleTop() const { return handleY; }

private:
    // The handle's rectangle inside the fader for the current value.
    GuiRect handleRect();
    // The travel in pixels; a fader whose travel is not positive does not drag.
    int64_t travelLength() const { return int64_t{travelEnd} - travelStart; }
    // The drag loop, anchored so that window y offset maps to the top of the travel.
    void track(GuiCanvas* canvas, const GuiPoint& where, int32_t buttons, int32_t offset);

    GuiPoint backgroundOffset;
    GuiPoint handleOffset{0, 0};
    GuiBitmap* handleBitmap;
    int32_t handleWidth;
    int32_t handleHeight;
    int32_t travelStart;
    int32_t travelEnd;
    int32_t faderStyle;
    int32_t handleY;
    // Fixed at construction; later changes of the bounds, handle or offset leave them.
    int32_t handleMinY;
    int32_t handleMaxY;
    int32_t faceWidth;
    int32_t faceHeight;
    float fine = 10.0f;
    bool keyedHandle = true;
    bool grabsAnywhere = true;
};
