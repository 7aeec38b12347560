// The top view of the editor: owns the child window inside the host's window, holds the child
// views and the modal child, paints a backdrop under them, routes the window's events to them
// and passes the controls' edit notices on to the editor.
#pragma once

#include <cstdint>

#include "gui/GuiBitmap.h"
#include "gui/GuiEditorLink.h"
#include "gui/GuiView.h"
#include "platform/User.h"

class GuiDropTarget;

// Frames, their window and their views belong to the user-interface thread ([ui]); nothing is
// locked. The window class is shared by every frame of the library.
class GuiFrame : public GuiView {
public:
    // [ui] With a parent window: registers the class for the first frame, creates the child
    // window of bounds' size at (0, 0) and its drop target. Without one: no window at all.
    GuiFrame(const GuiRect& bounds, HWND parentWindow, GuiEditorLink* editor);
    // [ui] Revokes the drop target, releases every child and the backdrop, destroys the window
    // and unregisters the class with the last frame.
    ~GuiFrame() override;

    // [ui] The full paint: backdrop, children (their marks kept), modal child.
    void paint(GuiCanvas* canvas) override;
    // [ui] To the modal child when it holds the point, else the topmost clickable child there.
    void onMouseDown(GuiCanvas* canvas, const GuiPoint& where) override;
    // [ui] The refresh: only what is marked.
    void paintIfDirty(GuiCanvas* canvas) override;
    // [ui] Offered to each clickable child under the point, top first, until one takes it.
    bool acceptDrop(void** items, int32_t count, GuiDropKind kind, const GuiPoint& point) override;
    // [ui] To the topmost child under the cursor, clickable or not, modal child or not.
    bool turnWheel(GuiCanvas* canvas, const GuiPoint& point, float distance) override;

    // [ui] Does not add a reference: the caller hands its own over. False when the list cannot
    // grow (it stays as it was).
    virtual bool addChild(GuiView* view);
    // [ui] Always true; a view not in the list changes nothing.
    virtual bool removeChild(GuiView* view, bool release);
    // [ui] Always true.
    virtual bool removeAllChildren(bool release);
    // [ui]
    virtual bool hasChild(GuiView* view);
    // [ui] False when a view is given while another is modal; neither retains nor releases.
    bool setModalChild(GuiView* view);

    // [ui] The frame holds one reference on its backdrop; null clears it.
    void setBackdrop(GuiBitmap* bitmap);
    // [ui] Paints one child, or the whole frame when view is null or not a child, at once.
    void paintNow(GuiView* view);
    // [ui] Repaints what is marked, once the first paint happened and while the window lives.
    void idleRefresh();
    // [ui] The cursor relative to the window's current position; always true.
    bool cursorLocation(GuiPoint& out);
    // [ui] Through the editor to the host; nothing without an editor.
    void notifyEditStart(int32_t parameterIndex);
    // [ui] The host's answer; 0 without an editor.
    int32_t notifyEditEnd(int32_t parameterIndex);

    // [ui] The editor that owns the frame, or null; controls reach it through their frame.
    GuiEditorLink* editorLink() const { return editor; }
    // [ui] The frame's own window, or null.
    HWND frameWindow() const { return window; }
    // [ui] The child list as it stands.
    int32_t childTotal() const { return childCount; }
    int32_t childSlots() const { return childCapacity; }
    GuiView* childAt(int32_t index) const;
    GuiView* currentModalChild() const { return modalChild; }
    GuiBitmap* currentBackdrop() const { return backdrop; }

    // [ui] The window procedure of the frame's class.
    static LRESULT CALLBACK frameWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    // A wheel turn at a point of the window: the modal child takes it when one is shown, else
    // the topmost clickable child there. Whether a view used it.
    bool wheelAt(const GuiPoint& where, float distance);
    // Draws on a fresh device context of the window and gives it back.
    template <typename Draw> void withWindowCanvas(Draw draw);
    // Registered right after the window exists; revoked once, on whichever of the frame's
    // destruction and the window's destroy message comes first.
    void registerDropTarget();
    void revokeDropTarget();

    GuiEditorLink* editor;
    HWND parentWindow;
    GuiBitmap* backdrop = nullptr;
    int32_t childCount = 0;
    int32_t childCapacity = 0;
    GuiView** children = nullptr;
    GuiView* modalChild = nullptr;
    bool firstPaintPending = true;
    bool windowAlive = true;
    bool dropRegistered = false;
    HWND window = nullptr;
    // A window was created, so this frame counts among the class's users.
    bool countsAsClassUser = false;
    // The registered target; the registration holds its only reference, the frame none.
    GuiDropTarget* dropTarget = nullptr;
};
