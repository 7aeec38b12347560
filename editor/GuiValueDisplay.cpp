/*
 * Turns a control's value into text and draws it in layers. Painting picks a formatter, fills a
 * local buffer and hands it to the drawing routine, which lays down background, edges, shadow and
 * text in that order, each over the one before. Setters store the settings that the next paint
 * reads. Each drawing path ends by clearing the paint mark, even when the style or a null canvas
 * prevents drawing.
 */
#include "editor/GuiValueDisplay.h"

#include <cstdio>

namespace {

constexpr int textCapacity = 256;

bool sameShade(GuiColor a, GuiColor b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

}  // namespace

GuiValueDisplay::GuiValueDisplay(const GuiRect& bounds, GuiBitmap* background, int32_t displayStyle)
    : GuiControl(bounds, nullptr, 0, background),
      displayStyle(displayStyle),
      textColor(colorWhite),
      fillColor(colorBlack),
      outlineColor(colorBlack),
      shadowInk(colorRed) {
    if ((displayStyle & displayHidden) != 0) {
        GuiView::markNeedsPaint(false);
        painted = value();
    }
}

void GuiValueDisplay::paint(GuiCanvas* canvas) {
    // Zeroed first, so a callback that returns without writing leaves an empty text.
    char text[textCapacity] = {};
    // The callback with data wins when both are set; the plain one serves only while the other is
    // null.
    if (formatterWithData != nullptr) {
        formatterWithData(value(), text, formatterData);
    } else if (formatter != nullptr) {
        formatter(value(), text);
    } else {
        std::snprintf(text, sizeof text, "%2.2f", static_cast<double>(value()));
    }
    // A callback that overran its 255 characters still leaves a terminated text to draw.
    text[textCapacity - 1] = '\0';
    drawValueText(canvas, text, nullptr);
}

void GuiValueDisplay::drawValueText(GuiCanvas* canvas, const char* text, GuiBitmap* bitmap) {
    if ((displayStyle & displayHidden) != 0 || canvas == nullptr) {
        markNeedsPaint(false);
        return;
    }
    const GuiRect r = bounds;
    const bool edges = (displayStyle & (edgeFillTopLeft | edgeOutlineTopLeft)) != 0;
    GuiBitmap* picture = bitmap != nullptr ? bitmap : backgroundBitmap;
    // A picture replaces the plain box entirely, so fill and outline colours then matter only for
    // the edges.
    if (picture != nullptr) {
        drawBitmap(picture, *canvas, r, backgroundOffset);
    } else if (!usesTransparentDrawing()) {
        canvas->setBrushColor(fillColor);
        canvas->fillRectInside(r);
        // The edges drawn below take the outline's place when an edge style is set.
        if (!edges) {
            canvas->setPenColor(outlineColor);
            canvas->outlineRect(r);
        }
    }
    if (edges) {
        // With both edge bits set, the fill colour takes the left and top.
        const bool fillFirst = (displayStyle & edgeFillTopLeft) != 0;
        canvas->setPenColor(fillFirst ? fillColor : outlineColor);
        canvas->movePen(GuiPoint{r.left, r.bottom});
        canvas->drawLineTo(GuiPoint{r.left, r.top});
        canvas->drawLineTo(GuiPoint{r.right + 1, r.top});
        canvas->setPenColor(fillFirst ? outlineColor : fillColor);
        // Starting one row down leaves the top right corner in the first colour: for a box from
        // 0,0 to 36,14 the first stroke runs along the top to x 37, the second starts at 36,1.
        canvas->movePen(GuiPoint{r.right, r.top + 1});
        canvas->drawLineTo(GuiPoint{r.right, r.bottom});
        canvas->drawLineTo(GuiPoint{r.left, r.bottom});
    }
    if ((displayStyle & displayNoText) == 0 && text != nullptr) {
        canvas->selectFont(fontId, 0, fontStyle);
        const int16_t opaque = transparentText ? 0 : 1;
        if ((displayStyle & displayShadow) != 0) {
            canvas->setTextInk(shadowInk);
            canvas->drawTextInRect(text, GuiRect{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1},
                                   opaque, textAlign);
        }
        canvas->setTextInk(textColor);
        canvas->drawTextInRect(text, r, opaque, textAlign);
    }
    markNeedsPaint(false);
}

void GuiValueDisplay::changeColor(GuiColor& current, GuiColor c) {
    // The comparison must come before the store, or the old colour would be lost and no change
    // seen.
    if (!sameShade(current, c)) markNeedsPaint(true);
    current = c;
}

void GuiValueDisplay::setFontId(GuiFontId id) {
    if (id != fontId) markNeedsPaint(true);
    fontId = id;
}

void GuiValueDisplay::setTextColor(GuiColor c) { changeColor(textColor, c); }
void GuiValueDisplay::setFillColor(GuiColor c) { changeColor(fillColor, c); }
void GuiValueDisplay::setOutlineColor(GuiColor c) { changeColor(outlineColor, c); }
void GuiValueDisplay::setShadowInk(GuiColor c) { changeColor(shadowInk, c); }

void GuiValueDisplay::setTextAlign(GuiTextAlign align) {
    if (align != textAlign) markNeedsPaint(true);
    textAlign = align;
}

void GuiValueDisplay::setBackgroundOffset(const GuiPoint& offset) { backgroundOffset = offset; }

// The data pointer is stored as given and passed back at each paint, so its target must outlive
// its use here. A null callback returns the display to the plain formatter or the number.
void GuiValueDisplay::setFormatterWithData(GuiValueFormatterWithData callback, void* data) {
    formatterWithData = callback;
    formatterData = data;
}

void GuiValueDisplay::setFormatter(GuiValueFormatter callback) { formatter = callback; }

void GuiValueDisplay::setDisplayStyle(int32_t style) {
    if (style == displayStyle) return;
    displayStyle = style;
    markNeedsPaint(true);
}

void GuiValueDisplay::setFontStyle(int32_t style) {
    if (style != fontStyle) markNeedsPaint(true);
    fontStyle = style;
}

void GuiValueDisplay::setTransparentText(bool on) { transparentText = on; }
