// The base of every view that shows and edits one value: the value with its range and default,
// the bookkeeping of the value last painted that decides when the control is repainted, a tag
// for its observer, an optional bitmap and a step for the mouse wheel.
#pragma once

#include <atomic>
#include <cstdint>

#include "editor/ControlObserver.h"
#include "gui/GuiBitmap.h"
#include "gui/GuiView.h"

class EditorBase;

// Controls belong to the user-interface thread ([ui]), except setValue and value, which the
// editor may use from the thread that changes a parameter ([any]); nothing is locked.
class GuiControl : public GuiView {
public:
    // [ui] Holds one reference on background when it is not null. Value 0, painted value 1,
    // default 0.5, range 0 to 1, wheel step 0.1; clickable, drawn opaquely.
    GuiControl(const GuiRect& bounds, ControlObserver* observer, int32_t tag,
               GuiBitmap* background);
    // [ui] Releases the background.
    ~GuiControl() override;

    // [ui] Every concrete control paints itself and ends with markNeedsPaint(false).
    void paint(GuiCanvas* canvas) override = 0;
    // [any] True while the value differs from the one last painted, or a repaint is marked, or
    // the value stands in for one that was not finite where the painted one did not (or the
    // other way round): such a value may equal a real one, but what the control shows of it
    // (an owner's text, say) need not.
    bool needsPaint() override;
    // [ui] false records the value as painted; true makes the painted value differ from any
    // value.
    void markNeedsPaint(bool needed) override;

    // [ui] The editor's serviceIdle, when the control's frame has an editor.
    virtual void serviceIdle();
    // [any] Stores the value as it is, out of range or not; only a value that is not finite is
    // replaced (not a number by the default, an infinity by the bound on its side), so that
    // nothing the host sends can leave the control without a number to show.
    virtual void setValue(float v);
    // [any]
    virtual float value();
    // [ui]
    virtual void setMinimum(float v);
    virtual float minimum();
    virtual void setMaximum(float v);
    virtual float maximum();
    virtual void setPaintedValue(float v);
    virtual float paintedValue();
    virtual void setDefaultValue(float v);
    virtual float defaultValue();
    virtual void setTag(int32_t newTag);
    // [ui] Retains the new bitmap, then releases the old one; null clears it.
    virtual void setBackground(GuiBitmap* bitmap);
    // [ui] No reference is taken.
    virtual GuiBitmap* background();
    virtual void setWheelStep(float step);
    virtual float wheelStep();
    // [ui] Brings the value into the range; a value that is not a number takes the default.
    virtual void clampValue();

    // Read directly by observers and by the concrete controls.
    ControlObserver* const observer;
    int32_t tag;

protected:
    // The editor that owns the control's frame, or null.
    EditorBase* owningEditor() const;
    // The value clamped into the range and finite: what float-to-integer conversions see.
    float clampedValue();
    // Tells the observer, if any, when the value needs painting.
    void notifyIfChanged(GuiCanvas* canvas);
    // Draws bitmap to r from offset, keyed when the view draws transparently.
    void drawBitmap(GuiBitmap* bitmap, GuiCanvas& canvas, const GuiRect& r, const GuiPoint& offset);
    // A finite replacement for a value that is not.
    float finite(float v) const;

    // The value is written from the parameter thread and read to paint: one atomic word.
    std::atomic<float> currentValue{0.0f};
    std::atomic<bool> standIn{false};  // the value replaces one that was not finite
    float painted = 1.0f;
    bool paintedStandIn = false;
    float defaultNumber = 0.5f;
    float lowest = 0.0f;
    float highest = 1.0f;
    float step = 0.1f;
    GuiBitmap* backgroundBitmap;
};
