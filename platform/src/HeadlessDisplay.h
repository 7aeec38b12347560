// The backend without a display: surfaces stay in memory (captures read them there) and
// no input arrives other than the desktop's scripted input.
#pragma once

#include "DisplayBackend.h"

class HeadlessDisplay : public DisplayBackend {
public:
    void present(HWND, const Surface&, RECT) override {}
    void arrange(HWND, const std::vector<Pane>&) override {}
    void withdraw(HWND) override {}
    bool nextInput(InputEvent*) override { return false; }
};
