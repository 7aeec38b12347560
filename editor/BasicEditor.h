// The lowest editor layer as the effect's dispatcher sees it: the operations the host reaches
// through the effect. Kept header-only so the host layer builds without the editor library.
#pragma once

#include <cstdint>

#include "host/EffectBase.h"
#include "host/KeyRecord.h"

struct EditorRect;

class BasicEditor {
public:
    // [ui] Registers with the effect, which owns the editor from then on.
    explicit BasicEditor(EffectBase& effect) : effect(effect) { effect.attachEditor(this); }
    BasicEditor(const BasicEditor&) = delete;
    BasicEditor& operator=(const BasicEditor&) = delete;
    // [ui] Destroyed by the effect.
    virtual ~BasicEditor() = default;

    // [ui] Stores the address of the editor's rectangle in *rect; answers 1 when it did.
    virtual int32_t getEditorRect(EditorRect** rect) = 0;
    // [ui] Opens the editor inside the host's window.
    virtual int32_t open(void* parentWindow) = 0;
    // [ui]
    virtual void close() = 0;
    // [ui] The host's periodic idle call.
    virtual void idle() = 0;
    // [ui]
    virtual void refresh() = 0;
    // [any, under the effect's lock]
    virtual void requestRefresh() = 0;
    // [ui] Answer -1 for a key not used.
    virtual int32_t keyDown(KeyRecord* key) = 0;
    virtual int32_t keyUp(KeyRecord* key) = 0;
    // [ui]
    virtual int32_t setRotaryMode(int32_t mode) = 0;
    // [ui]
    virtual bool wheel(float distance) = 0;

protected:
    EffectBase& effect;
};
