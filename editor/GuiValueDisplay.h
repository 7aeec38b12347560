// One line of text showing a control value on a bitmap or a plain box. The text comes from a
// formatting callback of the owner, or from the number itself. No mouse or wheel behaviour: the
// editor sets the value and the frame's idle repaint redraws it.
#pragma once

#include <cstdint>

#include "editor/GuiControl.h"
#include "gui/GuiColor.h"
#include "gui/GuiFontTable.h"
#include "gui/GuiTextAlign.h"

// Writes the text for value into a 256-byte buffer (at most 255 characters and a zero).
using GuiValueFormatter = void (*)(float value, char* text);
using GuiValueFormatterWithData = void (*)(float value, char* text, void* data);

// Style bits of a value display; they may be combined.
enum GuiDisplayStyle : int32_t {
    // The text twice: one pixel right and down in the shadow ink, then in place.
    displayShadow = 0x4,
    // Left and top edges in the fill colour, right and bottom in the outline colour.
    edgeFillTopLeft = 0x80,
    // Left and top edges in the outline colour, right and bottom in the fill colour.
    edgeOutlineTopLeft = 0x100,
    // Background and edges only.
    displayNoText = 0x800,
    // Nothing is painted.
    displayHidden = 0x1000,
};

// [ui] for every operation, as for every control.
class GuiValueDisplay : public GuiControl {
public:
    // [ui] No observer, tag 0; holds one reference on background when it is not null. Built
    // hidden, it starts with nothing to paint.
    GuiValueDisplay(const GuiRect& bounds, GuiBitmap* background, int32_t displayStyle);

    // [ui] The formatter's text, or the value as "%2.2f".
    void paint(GuiCanvas* canvas) override;

    // [ui] The setters that change what shows mark the display for painting, and only when the
    // setting really changes; the colours' fourth byte is stored but not compared.
    virtual void setFontId(GuiFontId id);
    virtual void setTextColor(GuiColor c);
    virtual void setFillColor(GuiColor c);
    virtual void setOutlineColor(GuiColor c);
    virtual void setShadowInk(GuiColor c);
    virtual void setTextAlign(GuiTextAlign align);
    // [ui] These store only.
    virtual void setBackgroundOffset(const GuiPoint& offset);
    virtual void setFormatterWithData(GuiValueFormatterWithData callback, void* data);
    virtual void setFormatter(GuiValueFormatter callback);
    // [ui]
    virtual void setDisplayStyle(int32_t style);
    virtual void setFontStyle(int32_t style);
    virtual void setTransparentText(bool on);

    // [ui] Draws text on the display: bitmap (or the display's own background, or the plain
    // box), edges, then the text, as the style says.
    void drawValueText(GuiCanvas* canvas, const char* text, GuiBitmap* bitmap);

private:
    // Marks the display when c differs from current in red, green or blue; stores all four.
    void changeColor(GuiColor& current, GuiColor c);

    GuiValueFormatter formatter = nullptr;
    GuiValueFormatterWithData formatterWithData = nullptr;
    void* formatterData = nullptr;
    GuiTextAlign textAlign = alignCenter;
    int32_t displayStyle;
    GuiFontId fontId = fontArial12;
    int32_t fontStyle = 0;
    GuiColor textColor;
    GuiColor fillColor;
    GuiColor outlineColor;
    GuiColor shadowInk;
    GuiPoint backgroundOffset{0, 0};
    bool transparentText = true;
};
