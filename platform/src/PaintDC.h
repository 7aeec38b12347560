// Device contexts of windows for the window side's painting. Drawing lands in the window's
// top-level surface, clipped to the window's visible part and to clipInClient.
#pragma once

#include "platform/WinTypes.h"

// [ui; takes the drawing lock] A context whose drawing is also cut to
// clipInClient (client coordinates; null: no extra cut). Free it with ReleaseDC. Null for a
// window that is not alive; a hidden window's context draws nothing.
HDC platformCreatePaintDC(HWND hwnd, const RECT* clipInClient);
