// The editor layer every editor of this library derives from: owns the frame while the editor
// is open, carries the rectangle the host reads, repaints what needs painting on each idle and
// offers the throttled idle service that controls call while they track the mouse.
#pragma once

#include <cstdint>

#include "editor/BasicEditor.h"
#include "editor/EditorRect.h"
#include "gui/GuiEditorLink.h"

class ExtendedEffect;
class GuiFrame;

// [ui] the host's user-interface thread (the thread of the frame's window), [any] either.
class EditorBase : public BasicEditor, public GuiEditorLink {
public:
    // [ui] Registers with the effect, takes the tick count as the last host idle and
    // initialises OLE (balanced by the destructor).
    explicit EditorBase(ExtendedEffect& effect);
    // [ui] Uninitialises OLE once. A frame still open (a host that destroyed the effect
    // without closing the editor) is destroyed here.
    ~EditorBase() override;

    // [ui] The address of the rectangle; 1.
    int32_t getEditorRect(EditorRect** rect) override;
    // [ui] Asks for a refresh and stores the parent window; 0. The derived editor builds its
    // frame after calling this.
    int32_t open(void* parentWindow) override;
    // [ui] Returns at once inside the host's idle request; else the pending refresh, then the
    // frame's repaint of whatever needs painting.
    void idle() override;
    // [ui] Accepted (1); no control depends on the mode.
    int32_t setRotaryMode(int32_t mode) override;
    // [ui] The frame's wheel handling at the cursor; false without a frame.
    bool wheel(float distance) override;
    // [any; lock held] Asks for a refresh; nothing else.
    void parameterChanged(int32_t index, float value) override;
    // [ui] Paints the whole frame at once; nothing without a frame.
    virtual void repaintAll();
    // [ui] One step of a mouse-tracking loop: repaints, then waits for input (a move of the
    // cursor, a button, a key) or until 50 ms have passed since the host last idled; then, when
    // they have, pumps one paint message and lets the host idle. Outside a tracking loop a
    // close or destruction that the host asks for in its idle request happens as the call
    // ends, so a caller outside a loop touches nothing of the editor afterwards.
    virtual void serviceIdle();

    // [ui] Edit notices from the frame, passed on to the effect and so to the host.
    void announceEditStart(int32_t parameterIndex) override;
    int32_t announceEditEnd(int32_t parameterIndex) override;

    // [ui] A control's mouse loop brackets itself with these. A close of the editor or a
    // destruction of the effect that the host asks for from inside the loop waits for
    // endTracking; trackingMustStop turns true meanwhile, and the loop then ends. After
    // endTracking the control, its frame and this editor may be gone: the caller returns
    // without touching any of them.
    void beginTracking();
    bool trackingMustStop() const;
    void endTracking();

    // [ui] The open frame, or null while closed.
    GuiFrame* openFrame() const { return frame; }
    // [ui] When serviceIdle last let the host idle, in tick-count milliseconds.
    uint32_t lastHostIdleTick() const { return lastHostIdle; }

protected:
    // Filled by the derived editor's constructor.
    EditorRect rectangle{};
    // Owned while open; the derived editor creates it in open and destroys it in close.
    GuiFrame* frame = nullptr;
    uint32_t lastHostIdle = 0;
    // True only while serviceIdle waits inside the host's idle request.
    bool inHostIdle = false;
    // The same effect as BasicEditor's, with the layer that sends the edit notices.
    ExtendedEffect& extendedEffect;
};
