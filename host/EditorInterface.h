// The editor as the effect reaches it: the operations that host requests lead to, and the
// parameter changes the effect passes on. The editor layers derive from it; the host layer and
// the effect need nothing else of them, so both build and link without the editor library.
#pragma once

#include <cstdint>

#include "host/KeyRecord.h"

struct EditorRect;

// Threads as in EffectBase: [ui] the host's user-interface thread, [any] either thread.
class EditorInterface {
public:
    EditorInterface() = default;
    EditorInterface(const EditorInterface&) = delete;
    EditorInterface& operator=(const EditorInterface&) = delete;
    // [ui] Destroyed by the effect that owns it.
    virtual ~EditorInterface() = default;

    // [ui] Stores the address of the editor's rectangle in *rect; 1 when it did, else 0.
    virtual int32_t getEditorRect(EditorRect** rect) = 0;
    // [ui] Opens the editor inside the host's window; the answer goes back to the host.
    virtual int32_t open(void* parentWindow) = 0;
    // [ui]
    virtual void close() = 0;
    // [ui] The host's periodic idle call.
    virtual void idle() = 0;
    // [ui]
    virtual void refresh() = 0;
    // [any; lock held where the effect has one]
    virtual void requestRefresh() = 0;
    // [any; lock held where the effect has one] A parameter's new normalized value,
    // after a write or for each parameter when the effect refreshes its display. Only stores;
    // drawing waits for idle.
    virtual void parameterChanged(int32_t index, float value) = 0;
    // [ui] -1 for a key not used.
    virtual int32_t keyDown(KeyRecord* key) = 0;
    virtual int32_t keyUp(KeyRecord* key) = 0;
    // [ui]
    virtual int32_t setRotaryMode(int32_t mode) = 0;
    // [ui] True when the wheel turn was used.
    virtual bool wheel(float distance) = 0;
};
