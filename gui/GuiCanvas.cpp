/*
 * Wraps a borrowed device context and keeps at most one pen, one brush and one font of its own
 * selected in it. Each setter creates the new object, selects it and only then deletes the one it
 * replaces, so a failed creation leaves the old one in use. The constructor notes the objects
 * found in the context before selecting its own, and the destructor puts them back. Drawing calls
 * use whatever pen, brush, font and colours were set last.
 */
#include "gui/GuiCanvas.h"

#include <cstring>

GuiCanvas::GuiCanvas(HDC deviceContext, HWND window)
    : dc(deviceContext),
      window(window),
      penColor(colorWhite),
      brushColor(colorBlack),
      textInk(colorWhite) {
    if (dc != nullptr) {
        // Taken before the setters below select objects of their own; later, the destructor would
        // put back the canvas's objects instead of the caller's.
        savedBrush = GetCurrentObject(dc, OBJ_BRUSH);
        savedPen = GetCurrentObject(dc, OBJ_PEN);
        savedFont = GetCurrentObject(dc, OBJ_FONT);
        SetBkMode(dc, TRANSPARENT);
    }
    if (window != nullptr) {
        RECT r{};
        GetWindowRect(window, &r);
        windowOrigin = GuiPoint{r.left, r.top};
    }
    if (dc != nullptr) {
        // Brings the device context in line with the member defaults: a solid white pen, a black
        // brush and white text.
        rebuildPen();
        setDashStyle(dashStyle);
        setBrushColor(brushColor);
        setTextInk(textInk);
    }
}

GuiCanvas::~GuiCanvas() {
    // The old objects go back in first, because a pen, brush or font must not be deleted while a
    // device context still has it selected.
    if (savedBrush != nullptr) SelectObject(dc, savedBrush);
    if (savedPen != nullptr) SelectObject(dc, savedPen);
    if (savedFont != nullptr) SelectObject(dc, savedFont);
    if (ownBrush != nullptr) DeleteObject(ownBrush);
    if (ownPen != nullptr) DeleteObject(ownPen);
    if (ownFont != nullptr) DeleteObject(ownFont);
}

void GuiCanvas::movePen(const GuiPoint& p) { MoveToEx(dc, p.x, p.y, nullptr); }

void GuiCanvas::drawLineTo(const GuiPoint& p) { LineTo(dc, p.x, p.y); }

void GuiCanvas::outlineRect(const GuiRect& r) {
    MoveToEx(dc, r.left, r.top, nullptr);
    LineTo(dc, r.right, r.top);
    LineTo(dc, r.right, r.bottom);
    LineTo(dc, r.left, r.bottom);
    // LineTo leaves out its end point, so each side's last pixel is drawn by the next side and
    // this one ends at the start. With left 10 and right 20 the outline covers columns 10 to 20.
    LineTo(dc, r.left, r.top);
}

void GuiCanvas::fillRectInside(const GuiRect& r) {
    HGDIOBJ previous = SelectObject(dc, GetStockObject(NULL_PEN));
    // FillRect leaves out the right and bottom edges, so only left and top need moving: left 10
    // and right 20 fill columns 11 to 19.
    RECT inside{r.left + 1, r.top + 1, r.right, r.bottom};
    FillRect(dc, &inside, ownBrush);
    SelectObject(dc, previous);
}

void GuiCanvas::setDashStyle(GuiDashStyle style) {
    dashStyle = style;
    penStyle = style == dashDotted ? PS_DOT : PS_SOLID;
    rebuildPen();
}

void GuiCanvas::setPenColor(GuiColor c) {
    penColor = c;
    rebuildPen();
}

void GuiCanvas::setBrushColor(GuiColor c) {
    brushColor = c;
    SetBkColor(dc, toColorRef(c));
    LOGBRUSH request{BS_SOLID, toColorRef(c), 0};
    HBRUSH brush = CreateBrushIndirect(&request);
    if (brush == nullptr) return;  // the previous brush stays selected and owned
    // Selecting the new brush releases the old one, which can then be deleted.
    SelectObject(dc, brush);
    if (ownBrush != nullptr) DeleteObject(ownBrush);
    ownBrush = brush;
}

void GuiCanvas::setTextInk(GuiColor c) {
    textInk = c;
    SetTextColor(dc, toColorRef(c));
}

void GuiCanvas::selectFont(GuiFontId id, int32_t size, int32_t style) {
    // Settled before the table is indexed, so a bad id can't read outside it.
    if (id < 0 || id >= guiFontCount) id = fontArialBold12;
    const GuiFontEntry& entry = fontTable[id];
    if (size == 0) size = entry.size;
    LOGFONTA request{};
    // A negative height asks for the height of the characters rather than of the whole line cell:
    // size 12 becomes -12.
    request.lfHeight = -size;
    request.lfWeight = (style & styleBold) != 0 ? FW_BOLD : FW_NORMAL;
    request.lfItalic = (style & styleItalic) != 0 ? 1 : 0;
    request.lfUnderline = (style & styleUnderline) != 0 ? 1 : 0;
    request.lfStrikeOut = 0;
    // Copies at most LF_FACESIZE - 1 characters; the zeroed structure supplies the terminator even
    // for a name cut short.
    std::strncpy(request.lfFaceName, entry.face, LF_FACESIZE - 1);
    request.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    if (id == fontSymbol13) request.lfPitchAndFamily = FF_DECORATIVE;
    // Overrides the weight chosen from style, so this font is bold even without styleBold.
    if (id == fontArialBold12) request.lfWeight = FW_BOLD;
    request.lfCharSet = ANSI_CHARSET;
    request.lfOutPrecision = OUT_STRING_PRECIS;
    request.lfClipPrecision = CLIP_STROKE_PRECIS;
    request.lfQuality = DEFAULT_QUALITY;
    HFONT font = CreateFontIndirectA(&request);
    if (font == nullptr) return;  // as with a brush: the previous font stays
    SelectObject(dc, font);
    if (ownFont != nullptr) DeleteObject(ownFont);
    ownFont = font;
}

void GuiCanvas::drawTextInRect(const char* text, const GuiRect& r, int16_t opaque,
                               GuiTextAlign align) {
    SetBkMode(dc, opaque != 0 ? OPAQUE : TRANSPARENT);
    RECT area{r.left, r.top, r.right, r.bottom};
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    if (align == alignCenter)
        format |= DT_CENTER;
    else if (align == alignRight)
        format |= DT_RIGHT;
    else
        area.left += 1;
    // Null text draws nothing, yet the background mode is still reset below.
    if (text != nullptr) DrawTextA(dc, text, static_cast<int>(std::strlen(text)), &area, format);
    SetBkMode(dc, TRANSPARENT);
}

int32_t GuiCanvas::readMouseButtons() {
    struct KeyBit {
        int key;
        int32_t bit;
    };
    static constexpr KeyBit keys[] = {
        {VK_LBUTTON, buttonLeft}, {VK_MBUTTON, buttonMiddle}, {VK_RBUTTON, buttonRight},
        {VK_SHIFT, keyShift},     {VK_CONTROL, keyControl},   {VK_MENU, keyAlt},
    };
    int32_t state = 0;
    // The high bit means the key is down at this moment; the other bits are ignored. Left button
    // and Shift together give buttonLeft | keyShift.
    for (const KeyBit& k : keys)
        if ((GetAsyncKeyState(k.key) & 0x8000) != 0) state |= k.bit;
    return state;
}

void GuiCanvas::readMouseLocation(GuiPoint& out) {
    POINT cursor{};
    GetCursorPos(&cursor);
    // With the window's left edge at 500 on screen, a cursor at 510 gives 10. A window moved since
    // construction still counts from its old position.
    out = GuiPoint{cursor.x - windowOrigin.x, cursor.y - windowOrigin.y};
}

void GuiCanvas::rebuildPen() {
    // GDI draws dotted pens only at a width of 1; a larger lineWidth would make PS_DOT come out
    // solid.
    LOGPEN request{static_cast<UINT>(penStyle), POINT{lineWidth, lineWidth}, toColorRef(penColor)};
    HPEN pen = CreatePenIndirect(&request);
    if (pen == nullptr) return;  // as with a brush: the previous pen stays
    SelectObject(dc, pen);
    if (ownPen != nullptr) DeleteObject(ownPen);
    ownPen = pen;
}
