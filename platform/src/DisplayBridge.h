// Every call the portable layer makes into the display backend goes through here, so the seam
// reads in one place: presenting and arranging a top-level window's family, withdrawing it,
// turning the backend's input into the desktop's devices and messages, and choosing the
// backend.
#pragma once

#include "platform/User.h"

// User-interface thread. Shows the window's top-level surface to the display backend.
void presentWindow(HWND hwnd);
// User-interface thread. Tells the display backend how the children of the window's
// top-level window lie now (after one was created, moved, shown, hidden or destroyed).
void arrangeWindow(HWND hwnd);
// User-interface thread. The top-level window leaves the display (hidden or destroyed).
void withdrawWindow(HWND hwnd);
// User-interface thread. Turns scripted button events that fired and the display's input
// into messages.
void deliverPendingInput();
// Any thread. Brings the cursor and key state up to what the display has reported, for a
// caller that reads them without pumping messages (a drag loop).
void refreshInputDevices();
