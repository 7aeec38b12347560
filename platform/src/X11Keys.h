// How the server's buttons and key symbols read as the desktop's virtual keys.
#pragma once

#include <X11/Xlib.h>

// The virtual key of a pointer button; 0 for the wheel (4, 5) and the sideways wheel (6, 7),
// which are never clicks.
int virtualKeyOfButton(unsigned button);
// The state mask bit of a pointer button (0 for the wheel's).
unsigned buttonMaskOf(unsigned button);
// Notches of the wheel a button press turns: +1 away from the user (4), -1 towards (5),
// 0 for the others (the sideways wheel included).
int wheelNotches(unsigned button);
// The state mask bit of VK_SHIFT, VK_CONTROL or VK_MENU (0 for other keys).
unsigned modifierMaskOf(int virtualKey);
// The virtual key of a key symbol the desktop knows; 0 for the others.
int virtualKeyOfSymbol(KeySym sym);
