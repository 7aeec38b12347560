// What a control tells when the user changed its value: the editor implements it.
#pragma once

class GuiCanvas;
class GuiControl;

class ControlObserver {
public:
    // [ui] The user has just changed the control's value, during a mouse or wheel event drawn
    // on canvas.
    virtual void controlChanged(GuiCanvas* canvas, GuiControl* control) = 0;

protected:
    ~ControlObserver() = default;
};
