// The effect's editor is the plug-in's panel.
#include "effect/EditorFactory.h"

#include "editor/ReverbEditor.h"

EditorInterface* createEditor(ReverbEffect& effect) { return new ReverbEditor(effect); }
