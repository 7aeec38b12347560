#include "X11Keys.h"

#include <X11/keysym.h>

#include "platform/User.h"

int virtualKeyOfButton(unsigned button) {
    switch (button) {
    case Button1: return VK_LBUTTON;
    case Button2: return VK_MBUTTON;
    case Button3: return VK_RBUTTON;
    default: return 0;
    }
}

unsigned buttonMaskOf(unsigned button) {
    return button == Button1   ? Button1Mask
           : button == Button2 ? Button2Mask
           : button == Button3 ? Button3Mask
                               : 0u;
}

int wheelNotches(unsigned button) { return button == Button4 ? 1 : button == Button5 ? -1 : 0; }

unsigned modifierMaskOf(int virtualKey) {
    switch (virtualKey) {
    case VK_SHIFT: return ShiftMask;
    case VK_CONTROL: return ControlMask;
    case VK_MENU: return Mod1Mask;
    default: return 0;
    }
}

int virtualKeyOfSymbol(KeySym sym) {
    if (sym >= XK_a && sym <= XK_z) return static_cast<int>('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z) return static_cast<int>('A' + (sym - XK_A));
    if (sym >= XK_0 && sym <= XK_9) return static_cast<int>('0' + (sym - XK_0));
    switch (sym) {
    case XK_space: return VK_SPACE;
    case XK_Return:
    case XK_KP_Enter: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_BackSpace: return VK_BACK;
    case XK_Tab: return VK_TAB;
    case XK_Left: return VK_LEFT;
    case XK_Right: return VK_RIGHT;
    case XK_Up: return VK_UP;
    case XK_Down: return VK_DOWN;
    case XK_Shift_L:
    case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R: return VK_MENU;
    default: return 0;
    }
}
