// One parameter shown with a fader: the fader, the value box under it and the binding the box
// formats its text with. The frame owns both controls once added; the group only points at
// them, and only while the editor is open.
#pragma once

#include "editor/ParameterBinding.h"

class GuiFader;
class GuiValueDisplay;

struct ControlGroup {
    // Published under the effect's lock: automation on another thread reads them there.
    GuiFader* fader = nullptr;
    GuiValueDisplay* display = nullptr;
    ParameterBinding binding;
};
