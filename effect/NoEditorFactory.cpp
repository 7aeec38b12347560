// The effect without an editor, for targets that test the effect alone: no editor flag, and
// every call to the editor is skipped.
#include "effect/EditorFactory.h"

EditorInterface* createEditor(ReverbEffect&) { return nullptr; }
