// The lowest editor layer: knows its effect, the host's parent window and whether a refresh
// was asked for, and answers every host request with a harmless default.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/EditorInterface.h"

class EffectBase;

// [ui] the host's user-interface thread, [any] either thread; the editor has no lock of its
// own.
class BasicEditor : public EditorInterface {
public:
    // [ui] Registers with the effect, which owns the editor from then on and sets its editor
    // flag.
    explicit BasicEditor(EffectBase& effect);
    // [ui] Destroyed by the effect; nothing to release.
    ~BasicEditor() override;

    // [ui] Writes null to *rect and answers 0.
    int32_t getEditorRect(EditorRect** rect) override;
    // [ui] Stores the parent window; answers 0.
    int32_t open(void* parentWindow) override;
    // [ui]
    void close() override;
    // [ui] Runs a pending refresh.
    void idle() override;
    // [ui] The hook idle runs after a refresh was asked for.
    void refresh() override;
    // [any; lock held] Only sets the flag; never draws.
    void requestRefresh() override;
    // [any; lock held] Nothing: this layer shows no values.
    void parameterChanged(int32_t index, float value) override;
    // [ui] -1: the key is not used.
    int32_t keyDown(KeyRecord* key) override;
    int32_t keyUp(KeyRecord* key) override;
    // [ui] 0: not accepted.
    int32_t setRotaryMode(int32_t mode) override;
    // [ui] False: not used.
    bool wheel(float distance) override;

protected:
    // Clears a pending refresh and runs refresh; the first step of every idle.
    void runPendingRefresh();

    // Borrowed; the effect outlives its editor.
    EffectBase& effect;
    // The window handed to the last open; null until then.
    void* parentWindow = nullptr;
    // Set from whatever thread changes a parameter, cleared on the user-interface thread.
    std::atomic<int32_t> refreshPending{0};
};
