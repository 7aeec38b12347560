// How the layer itself hands messages to windows: sending, posting the button messages of
// the input devices, and presenting painted surfaces. Shared by the API files.
#pragma once

#include "platform/User.h"

// User-interface thread. Calls the window procedure; 0 for a dead window.
LRESULT deliverMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// User-interface thread. Posts the button message to the deepest window under the screen
// point, with client coordinates and the MK_ flags; the window hit, or null. A point over no
// window goes to holder when one is given (the window that holds the pointer during a press).
HWND postButtonMessage(int button, bool down, POINT screen, WPARAM keyFlags, HWND holder = nullptr);
// User-interface thread. Turns scripted button events that fired and the display's input
// into messages.
void deliverPendingInput();
// User-interface thread. Shows the window's top-level surface to the display backend.
void presentWindow(HWND hwnd);
// User-interface thread. Tells the display backend how the children of the window's
// top-level window lie now (after one was created, moved, shown, hidden or destroyed).
void arrangeWindow(HWND hwnd);
