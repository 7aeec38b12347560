#include "lv2ui/UiDesktop.h"

#include "platform/Desktop.h"

namespace {
BOOL giveThreadBack(void*) { return CooperativeContext::yieldCurrent() ? TRUE : FALSE; }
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

void UiDesktop::step() {
    if (context.suspended()) {
        context.resume();
        return;
    }
    context.start([] { DesktopPumpMessages(); });
}

void UiDesktop::finishSuspended() {
    if (!context.suspended()) return;
    context.runToEnd();
    context.resume();
}
