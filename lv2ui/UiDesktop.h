// What the UIs of one process share: the module's own desktop on the host's X server, the
// places of their windows on it, and the one context the panels' messages are handled on (one
// thread has one message queue, so whichever UI idles takes the messages of all).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "lv2ui/CooperativeContext.h"
#include "platform/WinTypes.h"

class PanelUi;

class UiDesktop {
public:
    // [ui] The process's one.
    static UiDesktop& instance();

    // [ui] A UI joins: the X display is opened for the first one. False, with the reason in
    // *why, when it cannot be.
    bool join(std::string* why);
    // [ui] A UI leaves; after the last one the display is closed.
    void leave();
    // [ui] A free spot on the desktop for a panel's window (windows do not overlap on it).
    int takeSlot();
    void releaseSlot(int slot);
    // [ui] The panel's top-level window, so that the messages of its windows are known as its.
    void addWindow(HWND window, PanelUi* panel);
    void removeWindow(HWND window);

    // [ui] One step of the panels' message handling: resumes a drag that gave the thread back,
    // or takes the waiting messages (a press may start a drag, which gives the thread back at
    // its first wait) and shows what changed.
    void step();
    // [ui] True while a drag (or any wait in the panels' handling) has the thread given back.
    bool suspended() const { return context.suspended(); }
    // [ui] Runs a suspended drag to its end without giving the thread back any more.
    void finishSuspended();
    // [ui] The panel whose message handling gave the thread back (its drag), or null.
    PanelUi* suspendedPanel() const { return context.suspended() ? dispatching : nullptr; }

    // [ui] The UI whose edit runs now (between its edit start and end), or null.
    PanelUi* editing = nullptr;
    // [ui] True while a wheel message is handled: its write is an edit of its own.
    bool wheelTurning = false;

private:
    UiDesktop() = default;
    void pumpMessages();
    PanelUi* panelOf(HWND window) const;

    std::vector<std::pair<HWND, PanelUi*>> windows;
    PanelUi* dispatching = nullptr;  // the panel whose message is handled now
    CooperativeContext context;
    int members = 0;
    std::vector<bool> slots;
};
