#include "lv2ui/UiDesktop.h"

#include "platform/Desktop.h"
#include "platform/User.h"

namespace {
BOOL giveThreadBack(void*) { return CooperativeContext::yieldCurrent() ? TRUE : FALSE; }
// Messages taken in one step at most, so that a flood cannot hold the host's thread.
constexpr int messageLimit = 256;
}  // namespace

UiDesktop& UiDesktop::instance() {
    static UiDesktop desktop;
    return desktop;
}

bool UiDesktop::join(std::string* why) {
    if (members == 0 || DesktopDisplayLost()) {
        if (!DesktopUseX11Display(nullptr, 0)) {
            *why = DesktopDisplayFailure();
            return false;
        }
        DesktopSetWaitYield(giveThreadBack, nullptr);
    }
    ++members;
    return true;
}

void UiDesktop::leave() {
    if (members > 0 && --members == 0) {
        // Nothing may stay suspended on a display that goes away.
        finishSuspended();
        DesktopSetWaitYield(nullptr, nullptr);
        DesktopUseHeadlessDisplay();
    }
}

int UiDesktop::takeSlot() {
    for (size_t i = 0; i < slots.size(); ++i)
        if (!slots[i]) {
            slots[i] = true;
            return static_cast<int>(i);
        }
    slots.push_back(true);
    return static_cast<int>(slots.size() - 1);
}

void UiDesktop::releaseSlot(int slot) {
    if (slot >= 0 && static_cast<size_t>(slot) < slots.size()) slots[slot] = false;
}

void UiDesktop::addWindow(HWND window, PanelUi* panel) { windows.emplace_back(window, panel); }

void UiDesktop::removeWindow(HWND window) {
    std::erase_if(windows, [window](const auto& w) { return w.first == window; });
}

PanelUi* UiDesktop::panelOf(HWND window) const {
    for (const auto& [top, panel] : windows)
        if (window == top || IsChild(top, window)) return panel;
    return nullptr;
}

void UiDesktop::step() {
    if (context.suspended())
        context.resume();
    else
        context.start([this] { pumpMessages(); });
}

void UiDesktop::pumpMessages() {
    MSG m;
    for (int n = 0; n < messageLimit && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++n) {
        TranslateMessage(&m);
        // Stays set while a drag that this message started has the thread given back.
        dispatching = panelOf(m.hwnd);
        wheelTurning = m.message == WM_MOUSEWHEEL;
        DispatchMessageA(&m);
        wheelTurning = false;
        dispatching = nullptr;
    }
    // The rest, and drawing outside paint messages, reach the display.
    DesktopPumpMessages();
}

void UiDesktop::finishSuspended() {
    if (!context.suspended()) return;
    context.runToEnd();
    context.resume();
}
