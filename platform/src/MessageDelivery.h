// How the layer itself hands messages to windows: sending, posting the button messages of
// the input devices. Shared by the API files.
#pragma once

#include <cstdint>

#include "platform/User.h"

// [ui] Calls the window procedure; 0 for a dead window.
LRESULT deliverMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// [ui] Posts the button message to the deepest window under the screen
// point, with client coordinates and the MK_ flags; the window hit, or null. When holder is
// given (the display's window the event came to, or the one holding the pointer during a
// press), a point over no window of holder's top-level window goes to holder: the display
// may show the windows elsewhere than the desktop has them.
// serial, when given, gets the post's serial number.
HWND postButtonMessage(int button, bool down, POINT screen, WPARAM keyFlags, HWND holder = nullptr,
                       uint64_t* serial = nullptr);
