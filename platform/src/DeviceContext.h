// A device context: the drawing state (selected objects, colours, modes, pen position) and
// what it draws on: a memory bitmap, a window's client area, or the screen.
#pragma once

#include "GdiBitmap.h"
#include "GdiBrush.h"
#include "GdiFont.h"
#include "GdiPen.h"
#include "PixelTarget.h"

class DeviceContext {
public:
    enum class Type { memory, window, screen };

    explicit DeviceContext(Type t) : type(t) {}
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // Caller holds the drawing lock. Invalid when the window is gone or hidden.
    PixelTarget target() const;

    const Type type;
    HWND window = nullptr;  // window and paint contexts
    bool hasPaintClip = false;
    RECT paintClip{0, 0, 0, 0};  // client coordinates, for a paint context

    GdiPen* pen = nullptr;
    GdiBrush* brush = nullptr;
    GdiFont* font = nullptr;
    GdiBitmap* bitmap = nullptr;  // memory contexts only

    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF textColor = RGB(0, 0, 0);
    int bkMode = OPAQUE;
    int mapMode = MM_TEXT;
    POINT position{0, 0};
    int dashPhase = 0;  // where the pen's dash pattern stands along the current path
};
