// Brushes that live as long as the process, for the system colour brushes of the window side.
#pragma once

#include "platform/WinTypes.h"

// [any; takes the drawing lock] A solid brush that DeleteObject never frees (as with
// stock objects); it can be selected and used like any brush.
HBRUSH platformCreatePermanentBrush(COLORREF color);
