// How the layer itself hands messages to windows: sending, posting the button messages of
// the input devices. Shared by the API files.
#pragma once

#include <cstdint>

#include "platform/User.h"

// User-interface thread. Calls the window procedure; 0 for a dead window.
LRESULT deliverMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// User-interface thread. Posts the button message to the deepest window under the screen
// point, with client coordinates and the MK_ flags; the window hit, or null. A point over no
// window goes to holder when one is given (the window that holds the pointer during a press).
// serial, when given, gets the post's serial number.
HWND postButtonMessage(int button, bool down, POINT screen, WPARAM keyFlags, HWND holder = nullptr,
                       uint64_t* serial = nullptr);
