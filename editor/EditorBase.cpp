#include "editor/EditorBase.h"

#include "gui/GuiFrame.h"
#include "host/ExtendedEffect.h"
#include "platform/Kernel.h"
#include "platform/Ole.h"
#include "platform/User.h"

namespace {

// While a control tracks the mouse the host idles once per this many milliseconds.
constexpr uint32_t hostIdleInterval = 50;

// The one paint message serviceIdle takes from the queue per call; user-interface thread only.
MSG pendingPaint;

}  // namespace

EditorBase::EditorBase(ExtendedEffect& effect) : BasicEditor(effect), extendedEffect(effect) {
    lastHostIdle = GetTickCount();
    OleInitialize(nullptr);
}

EditorBase::~EditorBase() {
    if (frame != nullptr) {
        frame->release();
        frame = nullptr;
    }
    OleUninitialize();
}

int32_t EditorBase::getEditorRect(EditorRect** rect) {
    if (rect == nullptr) return 0;
    *rect = &rectangle;
    return 1;
}

int32_t EditorBase::open(void* parent) {
    requestRefresh();
    parentWindow = parent;
    return 0;
}

void EditorBase::idle() {
    // The host called back into the editor from inside its own idle request.
    if (inHostIdle) return;
    runPendingRefresh();
    if (frame != nullptr) frame->idleRefresh();
}

int32_t EditorBase::setRotaryMode(int32_t) { return 1; }

bool EditorBase::wheel(float distance) {
    if (frame == nullptr) return false;
    return frame->turnWheel(nullptr, GuiPoint{0, 0}, distance);
}

void EditorBase::parameterChanged(int32_t, float) { requestRefresh(); }

void EditorBase::repaintAll() {
    if (frame != nullptr) frame->paintNow(nullptr);
}

void EditorBase::serviceIdle() {
    idle();
    // Read after the repaint, so that the wait ends when the host's idle is due.
    uint32_t now = GetTickCount();
    // Differences, not sums: a last idle taken just before the tick count wraps must not hold
    // the host off until the count climbs back past it.
    if (now - lastHostIdle < hostIdleInterval) {
        // Sleeps until input comes (a move of the cursor counts) or the host's next idle is
        // due: a handle held still costs nothing, and a move is followed as soon as it comes.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, hostIdleInterval - (now - lastHostIdle),
                                  QS_INPUT);
        now = GetTickCount();
        if (now - lastHostIdle < hostIdleInterval) return;
    }
    if (PeekMessageA(&pendingPaint, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
        DispatchMessageA(&pendingPaint);
    lastHostIdle = now;
    // The host may close the editor or destroy the effect from inside its idle request; held
    // like a tracking loop, that waits until this call no longer touches the editor.
    effect.beginEditorTracking();
    inHostIdle = true;
    extendedEffect.hostIdle();
    inHostIdle = false;
    effect.endEditorTracking();
}

void EditorBase::announceEditStart(int32_t parameterIndex) {
    extendedEffect.announceEditStart(parameterIndex);
}

int32_t EditorBase::announceEditEnd(int32_t parameterIndex) {
    return extendedEffect.announceEditEnd(parameterIndex) ? 1 : 0;
}

void EditorBase::beginTracking() { effect.beginEditorTracking(); }

bool EditorBase::trackingMustStop() const { return effect.editorTrackingMustStop(); }

void EditorBase::endTracking() { effect.endEditorTracking(); }
