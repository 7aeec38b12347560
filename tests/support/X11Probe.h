// What a test reads and sends on an X server from its own connection: a top-level window by
// its name, and the close request a window manager sends.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

// The first top-level window whose name starts with prefix, waiting up to timeoutMs for it
// to show; 0 when none does.
Window findTopLevel(Display* display, const char* prefix, int timeoutMs = 0);
// Sends the window manager's "close" (WM_DELETE_WINDOW) to the window.
void sendCloseRequest(Display* display, Window window);
// What the server shows in the top width x height of the window (its child windows included),
// as 0x00RRGGBB row by row; empty when the server gives no image.
std::vector<uint32_t> serverPixels(Display* display, Window window, int width, int height);
