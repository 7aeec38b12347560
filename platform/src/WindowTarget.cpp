/*
 * Resolves a handle to its window and passes on the drawing target; an unknown handle yields
 * false.
 */
#include "WindowTarget.h"

#include "WindowTree.h"

bool platformWindowTarget(HWND hwnd, Surface** surface, POINT* clientOriginInSurface,
                          RECT* visibleClipInSurface) {
    return WindowTree::target(WindowTree::instance().find(hwnd), surface, clientOriginInSurface,
                              visibleClipInSurface);
}
