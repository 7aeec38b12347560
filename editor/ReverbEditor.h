// The plug-in's editor: a fixed panel of eleven faders with their value boxes, the gate button
// and the area that shows the signal-flow diagram. It turns the user's edits into parameter
// changes of the effect and shows the changes that reach the effect from the host.
#pragma once

#include <cstdint>

#include "editor/ControlGroup.h"
#include "editor/ControlObserver.h"
#include "editor/EditorBase.h"
#include "editor/ReverbEditorLayout.h"

class GuiBitmap;
class GuiCanvas;
class GuiControl;
class GuiFrame;
class GuiToggle;
class ReverbEffect;

class ReverbEditor : public EditorBase, public ControlObserver {
public:
    // [ui] Registers with the effect; no window, no bitmaps yet.
    explicit ReverbEditor(ReverbEffect& effect);
    // [ui] Closes a panel the host left open, then the base's destruction.
    ~ReverbEditor() override;

    // [ui] Builds the panel inside the host's window; a panel already open is closed first.
    // Takes the effect's lock only to publish the controls.
    int32_t open(void* parentWindow) override;
    // [ui] Tears the panel down; nothing when it is not open. Takes the effect's lock only to
    // withdraw the controls.
    void close() override;
    // [ui]
    void idle() override;
    // [any; lock held] Stores the value in the parameter's controls; they
    // repaint at the next idle.
    void parameterChanged(int32_t index, float value) override;
    // [ui; takes the lock] A user edit of a fader, the gate button or the
    // diagram area.
    void controlChanged(GuiCanvas* canvas, GuiControl* control) override;
    // [ui; takes the lock] A value box's text: the parameter's value text,
    // then a blank and the unit when there is one. binding is a ParameterBinding.
    static void formatParameterText(float value, char* text, void* binding);

private:
    int32_t addControlGroup(GuiFrame& panel, int32_t x, ControlGroup& group, GuiBitmap* handle);
    ControlGroup* groupOf(int32_t parameter);
    GuiBitmap* handleBitmap(reverbLayout::HandleColour colour) const;
    void releaseBitmaps();

    ReverbEffect& reverbEffect;
    // Indexed by parameter; the toggle's entry (the gate) stays unused.
    ControlGroup groups[parameterCountTotal];
    GuiToggle* gateToggle = nullptr;
    GuiBitmap* panelBitmap = nullptr;
    GuiBitmap* valueBoxBitmap = nullptr;
    GuiBitmap* trackBitmap = nullptr;
    GuiBitmap* greenHandleBitmap = nullptr;
    GuiBitmap* redHandleBitmap = nullptr;
    GuiBitmap* yellowHandleBitmap = nullptr;
    GuiBitmap* gateBitmap = nullptr;
    GuiBitmap* diagramBitmap = nullptr;
    // OLE initialised by open and not yet balanced by close.
    bool oleOpen = false;
};
