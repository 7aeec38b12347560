/*
 * Gives the host's editor calls neutral answers and carries a refresh request between threads:
 * requestRefresh raises a flag, and the next idle clears it and runs the virtual refresh, empty at
 * this level.
 */
#include "editor/BasicEditor.h"

#include "host/EffectBase.h"

// Runs before a derived constructor's body, so virtual calls made through this pointer during
// attachEditor still land in this class.
BasicEditor::BasicEditor(EffectBase& effect) : effect(effect) { effect.attachEditor(this); }

BasicEditor::~BasicEditor() = default;

int32_t BasicEditor::getEditorRect(EditorRect** rect) {
    if (rect != nullptr) *rect = nullptr;
    return 0;
}

int32_t BasicEditor::open(void* parent) {
    parentWindow = parent;
    return 0;
}

void BasicEditor::close() {}

void BasicEditor::idle() { runPendingRefresh(); }

void BasicEditor::refresh() {}

void BasicEditor::requestRefresh() { refreshPending.store(1, std::memory_order_relaxed); }

void BasicEditor::parameterChanged(int32_t, float) {}

int32_t BasicEditor::keyDown(KeyRecord*) { return -1; }

int32_t BasicEditor::keyUp(KeyRecord*) { return -1; }

int32_t BasicEditor::setRotaryMode(int32_t) { return 0; }

bool BasicEditor::wheel(float) { return false; }

void BasicEditor::runPendingRefresh() {
    // Cleared before the hook runs, so a request made meanwhile is kept for the next idle.
    if (refreshPending.exchange(0, std::memory_order_relaxed) != 0) refresh();
}
