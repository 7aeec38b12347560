// The one place that decides which editor the effect gets. Declared here and defined in one of
// two places, chosen by what a target links: editor/EditorFactory.cpp makes the plug-in's
// editor, effect/NoEditorFactory.cpp makes none (see effect/CMakeLists.txt). The effect so
// knows its editor only through host/EditorInterface.h.
#pragma once

#include "host/EditorInterface.h"

class ReverbEffect;

// [ui; no lock] The editor of effect, which registers itself with the effect (attachEditor) as
// it is made; null when this build makes none. May throw; the effect then works on without.
EditorInterface* createEditor(ReverbEffect& effect);
