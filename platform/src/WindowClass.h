// A registered window class: what every window made from it shares.
#pragma once

#include <string>

#include "platform/User.h"

struct WindowClass {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int classExtraBytes = 0;
    int windowExtraBytes = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    int liveWindows = 0;  // a class cannot be unregistered while windows use it

    bool isGlobal() const { return (style & CS_GLOBALCLASS) != 0; }
};
