// The drawing context of one event: wraps a device context (borrowed) for one paint, one idle
// repaint, one click, one wheel turn or one offscreen drawing, and puts back at destruction
// the objects the device context had before.
#pragma once

#include <cstdint>

#include "gui/GuiColor.h"
#include "gui/GuiDashStyle.h"
#include "gui/GuiFontStyle.h"
#include "gui/GuiFontTable.h"
#include "gui/GuiMouseState.h"
#include "gui/GuiPoint.h"
#include "gui/GuiRect.h"
#include "gui/GuiTextAlign.h"
#include "platform/Gdi.h"
#include "platform/User.h"

// Canvases live on the thread that runs the editor's window ([ui]); nothing is locked.
class GuiCanvas {
public:
    // [ui] Both may be null; without a device context no drawing call is made here. The
    // window's screen position is taken now, once.
    GuiCanvas(HDC deviceContext, HWND window);
    GuiCanvas(const GuiCanvas&) = delete;
    GuiCanvas& operator=(const GuiCanvas&) = delete;
    // [ui] Selects the saved brush, pen and font back, then deletes the canvas's own.
    virtual ~GuiCanvas();

    // [ui] The pen position becomes p.
    void movePen(const GuiPoint& p);
    // [ui] A line in the current pen up to, not including, p; p becomes the pen position.
    void drawLineTo(const GuiPoint& p);
    // [ui] The closed outline, all four corners and the right and bottom edges included.
    void outlineRect(const GuiRect& r);
    // [ui] The pixels strictly inside what outlineRect draws for the same rectangle.
    void fillRectInside(const GuiRect& r);
    // [ui] Rebuilds the pen: dotted for dashDotted, solid for anything else.
    void setDashStyle(GuiDashStyle style);
    // [ui] Rebuilds the pen in c.
    void setPenColor(GuiColor c);
    // [ui] The brush and the text background colour become c (one setting).
    void setBrushColor(GuiColor c);
    // [ui]
    void setTextInk(GuiColor c);
    // [ui] An id outside the table means fontArialBold12; a size of 0 the table's size.
    void selectFont(GuiFontId id, int32_t size, int32_t style);
    // [ui] One line, vertically centred, clipped to r, ampersands printed as they are; on the
    // brush colour when opaque is nonzero. The background mode is transparent afterwards.
    void drawTextInRect(const char* text, const GuiRect& r, int16_t opaque, GuiTextAlign align);
    // [any] The live mouse buttons and modifier keys as GuiMouseState bits.
    int32_t readMouseButtons();
    // [ui] The cursor relative to the window's position at construction (screen coordinates
    // without a window).
    void readMouseLocation(GuiPoint& out);

    // [ui] The device context drawn on (null for a canvas without one).
    HDC deviceContext() const { return dc; }
    // [ui]
    GuiColor currentPenColor() const { return penColor; }
    GuiColor currentBrushColor() const { return brushColor; }
    GuiColor currentTextInk() const { return textInk; }

protected:
    // Creates and selects a pen of the current style, width and colour; drops the old one.
    void rebuildPen();

    HDC dc = nullptr;
    HWND window = nullptr;
    GuiPoint windowOrigin;
    int32_t lineWidth = 1;
    GuiColor penColor;
    GuiColor brushColor;
    GuiColor textInk;
    GuiDashStyle dashStyle = dashSolid;
    int32_t penStyle = PS_SOLID;
    HPEN ownPen = nullptr;
    HBRUSH ownBrush = nullptr;
    HFONT ownFont = nullptr;
    HGDIOBJ savedBrush = nullptr;
    HGDIOBJ savedPen = nullptr;
    HGDIOBJ savedFont = nullptr;
};
