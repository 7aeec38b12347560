// Where a window's drawing lands: a child window has no pixels of its own and draws into
// its top-level ancestor's surface at its offset, cut to its own rectangle and to every
// ancestor's client area, as on a real screen.
#pragma once

#include "Surface.h"

// [ui] False for a dead window, or one that is hidden itself or through
// an ancestor. The surface pointer stays valid until the top-level window is resized or
// destroyed.
bool platformWindowTarget(HWND hwnd, Surface** surface, POINT* clientOriginInSurface,
                          RECT* visibleClipInSurface);
