// The drawing context: the objects it selects and puts back, fonts, pixel coverage of its
// rectangles, text placement and the live mouse state.
#include <algorithm>
#include <cstring>

#include "GuiTestSupport.h"
#include "gui/GuiCanvas.h"

using namespace guitest;

namespace {

// Reads back the font actually selected into dc, so the tests judge what GDI holds and not what
// was asked for. The struct starts zeroed, so no field is left undefined.
LOGFONTA currentFont(HDC dc) {
    LOGFONTA f{};
    GetObjectA(GetCurrentObject(dc, OBJ_FONT), sizeof(f), &f);
    return f;
}

LOGPEN currentPen(HDC dc) {
    LOGPEN p{};
    GetObjectA(GetCurrentObject(dc, OBJ_PEN), sizeof(p), &p);
    return p;
}

LOGBRUSH currentBrush(HDC dc) {
    LOGBRUSH b{};
    GetObjectA(GetCurrentObject(dc, OBJ_BRUSH), sizeof(b), &b);
    return b;
}

}  // namespace

TEST(GuiColorTest, NamedColoursAndTheirColourValues) {
    struct Case {
        // A reference, so each row refers to the named colour object itself and not to a copy of
        // it.
        const GuiColor& color;
        COLORREF value;
    };
    const Case cases[] = {
        {colorTransparentKey, RGB(255, 255, 255)},
        {colorBlack, RGB(0, 0, 0)},
        {colorWhite, RGB(255, 255, 255)},
        {colorGrey, RGB(127, 127, 127)},
        {colorRed, RGB(255, 0, 0)},
        {colorGreen, RGB(0, 255, 0)},
        {colorBlue, RGB(0, 0, 255)},
        {colorYellow, RGB(255, 255, 0)},
        {colorCyan, RGB(0, 255, 255)},
        {colorMagenta, RGB(255, 0, 255)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toColorRef(c.color), c.value);
        // The named colours keep the fourth byte at zero. The check after the loop covers a colour
        // that does not.
        EXPECT_EQ(c.color.unused, 0);
    }
    // The fourth byte never reaches the drawing calls.
    EXPECT_EQ(toColorRef(GuiColor{1, 2, 3, 0xEE}), RGB(1, 2, 3));
    // The key and white have the same value, RGB(255, 255, 255), so comparing values cannot tell
    // them apart. They must stay two separate objects with two addresses.
    EXPECT_NE(&colorTransparentKey, &colorWhite);
}

TEST(GuiRectTest, BothEdgesCountOnBothAxes) {
    // The size is the plain difference of the edges, 30 - 10 = 20, although contains() accepts
    // both edges and so covers 21 positions on each axis, 10 to 30 and 20 to 40.
    const GuiRect r{10, 20, 30, 40};
    EXPECT_EQ(r.width(), 20);
    EXPECT_EQ(r.height(), 20);
    for (GuiPoint p : {GuiPoint{10, 20}, GuiPoint{30, 40}, GuiPoint{30, 20}, GuiPoint{10, 40}})
        EXPECT_TRUE(r.contains(p)) << p.x << "," << p.y;
    // Each point lies one step past a single edge: left, right, top and bottom in that order.
    for (GuiPoint p : {GuiPoint{9, 20}, GuiPoint{31, 40}, GuiPoint{20, 19}, GuiPoint{20, 41}})
        EXPECT_FALSE(r.contains(p)) << p.x << "," << p.y;
}

class GuiCanvasTest : public GuiTest {};

TEST_F(GuiCanvasTest, NewCanvasSelectsWhitePenBlackBrushAndRestoresEverythingAtTheEnd) {
    MemorySurface surface(8, 8);
    // The handles are noted before the canvas exists, because they are what the device context
    // must hold again once it has ended.
    const HGDIOBJ pen0 = GetCurrentObject(surface.dc, OBJ_PEN);
    const HGDIOBJ brush0 = GetCurrentObject(surface.dc, OBJ_BRUSH);
    const HGDIOBJ font0 = GetCurrentObject(surface.dc, OBJ_FONT);
    // Set to the opposite of what is expected below, so that TRANSPARENT can only come from the
    // canvas's constructor.
    SetBkMode(surface.dc, OPAQUE);
    // Declared outside the inner block so that the handles can still be examined after the canvas
    // has been destroyed.
    HGDIOBJ ownPen, ownBrush, ownFont;
    {
        // The canvas ends with this block while the surface lives on, which lets the checks below
        // look at the device context after the destructor has run.
        GuiCanvas canvas(surface.dc, nullptr);
        const LOGPEN pen = currentPen(surface.dc);
        EXPECT_EQ(pen.lopnStyle, static_cast<UINT>(PS_SOLID));
        EXPECT_EQ(pen.lopnWidth.x, 1);
        EXPECT_EQ(pen.lopnColor, RGB(255, 255, 255));
        const LOGBRUSH brush = currentBrush(surface.dc);
        EXPECT_EQ(brush.lbStyle, static_cast<UINT>(BS_SOLID));
        EXPECT_EQ(brush.lbColor, RGB(0, 0, 0));
        EXPECT_EQ(GetBkColor(surface.dc), RGB(0, 0, 0));
        EXPECT_EQ(GetTextColor(surface.dc), RGB(255, 255, 255));
        EXPECT_EQ(GetBkMode(surface.dc), TRANSPARENT);
        // No font of its own until one is asked for.
        EXPECT_EQ(GetCurrentObject(surface.dc, OBJ_FONT), font0);

        // Pen, brush and font are all replaced before the end. The destructor must therefore put
        // back the objects that were selected before the canvas came, not merely undo its latest
        // change.
        canvas.setPenColor(colorRed);
        canvas.setBrushColor(colorGreen);
        canvas.selectFont(fontArial10, 0, 0);
        ownPen = GetCurrentObject(surface.dc, OBJ_PEN);
        ownBrush = GetCurrentObject(surface.dc, OBJ_BRUSH);
        ownFont = GetCurrentObject(surface.dc, OBJ_FONT);
        EXPECT_EQ(currentPen(surface.dc).lopnColor, RGB(255, 0, 0));
        EXPECT_EQ(GetBkColor(surface.dc),
                  RGB(0, 255, 0));  // brush and text background: one setting
    }
    // Selecting the old objects back has to come before deleting the canvas's own, since GDI does
    // not allow a pen or brush to be deleted while it is selected into a device context.
    EXPECT_EQ(GetCurrentObject(surface.dc, OBJ_PEN), pen0);
    EXPECT_EQ(GetCurrentObject(surface.dc, OBJ_BRUSH), brush0);
    EXPECT_EQ(GetCurrentObject(surface.dc, OBJ_FONT), font0);
    // The canvas's own objects are gone.
    EXPECT_EQ(GetObjectType(ownPen), 0u);
    // GetObjectType answers 0 for a handle that no longer names a GDI object, which is how
    // deletion is observed here.
    EXPECT_EQ(GetObjectType(ownBrush), 0u);
    EXPECT_EQ(GetObjectType(ownFont), 0u);
}

TEST_F(GuiCanvasTest, SettersReplaceTheirObjectAndDeleteThePreviousOne) {
    MemorySurface surface(8, 8);
    GuiCanvas canvas(surface.dc, nullptr);
    struct Case {
        GuiDashStyle style;
        UINT penStyle;
    };
    // The value 5 is outside the known styles and must give a solid pen. It follows the dotted
    // case so that falling back is a visible change. The last case goes from solid to solid, and
    // even then the old pen must be replaced and deleted.
    for (Case c : {Case{dashDotted, PS_DOT}, Case{static_cast<GuiDashStyle>(5), PS_SOLID},
                   Case{dashSolid, PS_SOLID}}) {
        // Taken before the setter runs, because afterwards the device context no longer leads to
        // the old pen.
        const HGDIOBJ before = GetCurrentObject(surface.dc, OBJ_PEN);
        canvas.setDashStyle(c.style);
        EXPECT_EQ(currentPen(surface.dc).lopnStyle, c.penStyle) << c.style;
        EXPECT_EQ(currentPen(surface.dc).lopnWidth.x, 1);
        EXPECT_EQ(GetObjectType(before), 0u);
    }
    const HGDIOBJ brushBefore = GetCurrentObject(surface.dc, OBJ_BRUSH);
    canvas.setBrushColor(colorBlue);
    EXPECT_EQ(currentBrush(surface.dc).lbColor, RGB(0, 0, 255));
    EXPECT_EQ(GetObjectType(brushBefore), 0u);
    canvas.setTextInk(colorYellow);
    EXPECT_EQ(GetTextColor(surface.dc), RGB(255, 255, 0));
    EXPECT_EQ(canvas.currentTextInk(), colorYellow);
    // A new canvas has no font of its own, so this first request only gives it one. The second
    // request is the one that has a font to delete.
    canvas.selectFont(fontArial12, 0, 0);
    const HGDIOBJ fontBefore = GetCurrentObject(surface.dc, OBJ_FONT);
    canvas.selectFont(fontArial14, 0, 0);
    EXPECT_EQ(GetObjectType(fontBefore), 0u);
}

TEST_F(GuiCanvasTest, FontRequests) {
    struct Case {
        // Plain integers rather than the enum type, so that rows can hold ids that name no font.
        int32_t id, size, style;
        const char* face;
        LONG height, weight;
        BYTE italic, underline, pitchAndFamily;
    };
    // A size of 0 takes the height that belongs to the id, and any other size here becomes the
    // negative height: id 3 with size 20 gives -20. Negative heights measure the characters,
    // positive ones the cell. Ids 9 and -1 both fall back to id 0, whose weight is 700 even
    // without styleBold.
    const Case cases[] = {
        {9, 0, 0, "Arial", -12, 700, 0, 0, 0x22},  // id falls back to 0, always bold
        {-1, 16, styleItalic, "Arial", -16, 700, 1, 0, 0x22},
        {0, 0, 0, "Arial", -12, 700, 0, 0, 0x22},
        {1, 0, 0, "Arial", -18, 400, 0, 0, 0x22},
        {5, 0, styleBold, "Arial", -10, 700, 0, 0, 0x22},
        {6, 0, 0, "Small Fonts", 10, 400, 0, 0, 0x22},        // a cell height
        {7, 0, styleItalic, "Symbol", -13, 400, 1, 0, 0x50},  // decorative family
        {3, 20, styleBold | styleUnderline, "Arial", -20, 700, 0, 1, 0x22},
    };
    MemorySurface surface(8, 8);
    // One canvas serves all the rows, so a style that leaked from one request into the next would
    // show: the second row is italic and the third expects 0 again.
    GuiCanvas canvas(surface.dc, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "id " << c.id << " size " << c.size << " style " << c.style);
        canvas.selectFont(static_cast<GuiFontId>(c.id), c.size, c.style);
        const LOGFONTA f = currentFont(surface.dc);
        EXPECT_STREQ(f.lfFaceName, c.face);
        EXPECT_EQ(f.lfHeight, c.height);
        EXPECT_EQ(f.lfWeight, c.weight);
        EXPECT_EQ(f.lfItalic, c.italic);
        EXPECT_EQ(f.lfUnderline, c.underline);
        EXPECT_EQ(f.lfStrikeOut, 0);
        EXPECT_EQ(f.lfPitchAndFamily, c.pitchAndFamily);
        EXPECT_EQ(f.lfWidth, 0);
        EXPECT_EQ(f.lfCharSet, ANSI_CHARSET);
        EXPECT_EQ(f.lfOutPrecision, OUT_STRING_PRECIS);
        EXPECT_EQ(f.lfClipPrecision, CLIP_STROKE_PRECIS);
        EXPECT_EQ(f.lfQuality, DEFAULT_QUALITY);
    }
}

TEST_F(GuiCanvasTest, OutlineAndInsideFillCoverExactlyTheirPixels) {
    struct Case {
        GuiRect r;
        bool outline;  // else the inside fill
    };
    // For {10, 10, 20, 20} the outline runs through columns and rows 10 to 20, while the fill
    // covers 11 to 19, which is 81 pixels. {10, 10, 11, 20} has no column strictly between its
    // edges, so its fill must paint nothing. The outline of {3, 5, 4, 6} is a solid block of four
    // pixels.
    const Case cases[] = {
        {{10, 10, 20, 20}, true}, {{10, 10, 20, 20}, false}, {{10, 10, 11, 20}, false},
        {{3, 5, 4, 6}, true},     {{2, 3, 25, 9}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.outline ? "outline " : "fill ") << c.r.left << ","
                                        << c.r.top << "," << c.r.right << "," << c.r.bottom);
        // Black differs from both the white pen and the red brush, so a pixel painted by the wrong
        // one of them is recognised as well as one painted in the wrong place.
        MemorySurface surface(30, 30, RGB(0, 0, 0));
        {
            GuiCanvas canvas(surface.dc, nullptr);
            canvas.setPenColor(colorWhite);
            canvas.setBrushColor(colorRed);
            if (c.outline)
                canvas.outlineRect(c.r);
            else
                canvas.fillRectInside(c.r);
            // The fill leaves the canvas's pen selected.
            EXPECT_EQ(currentPen(surface.dc).lopnColor, RGB(255, 255, 255));
        }
        const GuiRect& r = c.r;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                bool covered;
                // The outline includes the right column and the bottom row, which GDI's own
                // Rectangle call would leave out. The fill is strictly inside, so the two never
                // share a pixel for the same rectangle.
                if (c.outline)
                    covered = ((y == r.top || y == r.bottom) && x >= r.left && x <= r.right) ||
                              ((x == r.left || x == r.right) && y >= r.top && y <= r.bottom);
                else
                    covered = x > r.left && x < r.right && y > r.top && y < r.bottom;
                const COLORREF expected =
                    covered ? (c.outline ? RGB(255, 255, 255) : RGB(255, 0, 0)) : RGB(0, 0, 0);
                // An assertion rather than an expectation, so the first wrong pixel ends the test
                // instead of up to 900 of them being reported.
                ASSERT_EQ(surface.at(x, y), expected) << x << "," << y;
            }
    }
}

TEST_F(GuiCanvasTest, LinesStopBeforeTheirEndPoint) {
    MemorySurface surface(20, 5, RGB(0, 0, 0));
    GuiCanvas canvas(surface.dc, nullptr);
    // No pen colour is set, so the lines come out in the white of a new canvas.
    canvas.movePen(GuiPoint{2, 2});
    canvas.drawLineTo(GuiPoint{8, 2});
    // This line starts where the last one ended. The first paints x from 2 to 7 and leaves out (8,
    // 2); the second paints (8, 2) and (8, 3) and leaves out (8, 4). That is why the row check
    // below includes x = 8.
    canvas.drawLineTo(GuiPoint{8, 4});
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(surface.at(x, 2), x >= 2 && x <= 8 ? RGB(255, 255, 255) : RGB(0, 0, 0)) << x;
    EXPECT_EQ(surface.at(8, 3), RGB(255, 255, 255));
    EXPECT_EQ(surface.at(8, 4), RGB(0, 0, 0));
}

// Each alignment and opacity against the drawing call made by hand with what it must amount to.
TEST_F(GuiCanvasTest, TextAlignmentAndOpacity) {
    struct Case {
        int32_t align;
        int16_t opaque;
        UINT format;
        // Left-aligned text starts one pixel inside the rectangle: with left at 4 the drawing area
        // begins at 5. Centred and right-aligned text uses the whole rectangle.
        int leftShift;
    };
    const UINT base = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    // Alignments 3 and -7 match none of the named ones and must be drawn as left-aligned,
    // including the shift of one pixel.
    const Case cases[] = {
        {alignLeft, 0, base, 1},
        {alignCenter, 0, base | DT_CENTER, 0},
        {alignRight, 0, base | DT_RIGHT, 0},
        {3, 0, base, 1},
        {-7, 1, base, 1},
        {alignCenter, 1, base | DT_CENTER, 0},
    };
    // The ampersand shows that DT_NOPREFIX is in force. Without it DrawText would swallow the
    // character and underline the b.
    const char* text = "A&b";
    const GuiRect r{4, 3, 60, 21};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "align " << c.align << " opaque " << c.opaque);
        // The background is neither the red of the brush nor the yellow of the ink, so the pixels
        // tell whether the text background was painted.
        MemorySurface drawn(70, 24, RGB(0, 0, 40));
        MemorySurface expected(70, 24, RGB(0, 0, 40));
        {
            GuiCanvas canvas(drawn.dc, nullptr);
            canvas.selectFont(fontArial14, 0, 0);
            canvas.setBrushColor(colorRed);
            canvas.setTextInk(colorYellow);
            canvas.drawTextInRect(text, r, c.opaque, static_cast<GuiTextAlign>(c.align));
            // Opaque drawing is for the one call only. The canvas must go back to transparent mode
            // afterwards, also in the rows that ask for opaque text.
            EXPECT_EQ(GetBkMode(drawn.dc), TRANSPARENT);
        }
        // Has to describe the same font as selectFont(fontArial14, 0, 0), or the glyphs may
        // differ. The character set and quality stay zero, which are the values of ANSI_CHARSET
        // and DEFAULT_QUALITY.
        LOGFONTA font{};
        font.lfHeight = -14;
        font.lfWeight = FW_NORMAL;
        font.lfPitchAndFamily = 0x22;
        font.lfOutPrecision = OUT_STRING_PRECIS;
        font.lfClipPrecision = CLIP_STROKE_PRECIS;
        std::strcpy(font.lfFaceName, "Arial");
        HFONT f = CreateFontIndirectA(&font);
        HGDIOBJ old = SelectObject(expected.dc, f);
        SetBkMode(expected.dc, c.opaque ? OPAQUE : TRANSPARENT);
        // The canvas uses its brush colour as the text background too, so red is expected here. It
        // shows only in the opaque rows.
        SetBkColor(expected.dc, RGB(255, 0, 0));
        SetTextColor(expected.dc, RGB(255, 255, 0));
        RECT area{r.left + c.leftShift, r.top, r.right, r.bottom};
        DrawTextA(expected.dc, text, 3, &area, c.format);
        SelectObject(expected.dc, old);
        DeleteObject(f);
        const std::vector<COLORREF> pixels = drawn.pixels();
        // Two surfaces without any text would also be equal, so some ink must be found before the
        // comparison means anything.
        EXPECT_NE(std::count(pixels.begin(), pixels.end(), RGB(255, 255, 0)), 0);
        EXPECT_EQ(pixels, expected.pixels());
    }
}

TEST_F(GuiCanvasTest, TextIsClippedToItsRectangle) {
    MemorySurface surface(60, 30, RGB(0, 0, 0));
    GuiCanvas canvas(surface.dc, nullptr);
    canvas.selectFont(fontArial18, 0, 0);
    const GuiRect r{5, 5, 25, 20};
    // Ten wide letters need far more than the 20 pixels between left and right, so the text is
    // sure to reach the clipping edge.
    canvas.drawTextInRect("WWWWWWWWWW", r, 1, alignLeft);
    bool inkInside = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) {
            // Here the right and bottom edges are outside, unlike in GuiRect::contains: nothing
            // may be painted at x = 25 or y = 20.
            const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            if (!inside) {
                ASSERT_EQ(surface.at(x, y), RGB(0, 0, 0)) << x << "," << y;
            }
            inkInside |= inside && surface.at(x, y) == RGB(255, 255, 255);
        }
    // Keeps the test from passing when nothing is drawn at all.
    EXPECT_TRUE(inkInside);
}

TEST_F(GuiCanvasTest, MouseButtonsAreTheLiveDeviceState) {
    struct Case {
        std::vector<int> keys;
        int32_t bits;
    };
    // The last row holds down all three buttons and all three modifier keys and expects 63, so the
    // six flags fill the six lowest bits. The left Alt key alone must count as Alt too.
    const Case cases[] = {
        {{}, 0},
        {{VK_SHIFT, VK_LBUTTON}, 9},
        {{VK_MBUTTON}, buttonMiddle},
        {{VK_RBUTTON, VK_CONTROL}, buttonRight | keyControl},
        {{VK_LMENU}, keyAlt},
        {{VK_LBUTTON, VK_MBUTTON, VK_RBUTTON, VK_SHIFT, VK_CONTROL, VK_MENU}, 63},
    };
    // Reading the buttons needs neither a device context nor a window.
    GuiCanvas canvas(nullptr, nullptr);
    for (const Case& c : cases) {
        for (int k : c.keys) DesktopSetKeyState(k, TRUE);
        // An expectation that does not stop the test, so the keys are still released below and the
        // next row starts with none held.
        EXPECT_EQ(canvas.readMouseButtons(), c.bits);
        for (int k : c.keys) DesktopSetKeyState(k, FALSE);
    }
}

TEST_F(GuiCanvasTest, MouseLocationIsRelativeToTheWindowWhereTheCanvasWasBuilt) {
    HWND host = DesktopCreateHostWindow(300, 200, 100, 80, "host");
    GuiFrame frame(GuiRect{0, 0, 100, 80}, host, nullptr);
    HDC dc = GetDC(frame.frameWindow());
    {
        GuiCanvas canvas(dc, frame.frameWindow());
        // The host stands at (300, 200) on the screen and the frame at its origin, so the cursor
        // is at 310 - 300 = 10 and 215 - 200 = 15 inside the frame.
        DesktopSetCursorPos(310, 215);
        GuiPoint p;
        canvas.readMouseLocation(p);
        EXPECT_EQ(p.x, 10);
        EXPECT_EQ(p.y, 15);
        // The canvas keeps the origin it took; the frame asks the window each time.
        MoveWindow(host, 250, 100, 100, 80, FALSE);
        canvas.readMouseLocation(p);
        EXPECT_EQ(p.x, 10);
        EXPECT_EQ(p.y, 15);
        // Measured from the host's new place at (250, 100): 310 - 250 = 60 and 215 - 100 = 115.
        EXPECT_TRUE(frame.cursorLocation(p));
        EXPECT_EQ(p.x, 60);
        EXPECT_EQ(p.y, 115);
    }
    // Comes after the canvas's block, because the canvas puts the old objects back into this
    // device context when it ends.
    ReleaseDC(frame.frameWindow(), dc);
    // Without a window there is no origin to subtract, so the location stays in screen
    // coordinates.
    GuiCanvas noWindow(nullptr, nullptr);
    GuiPoint p;
    noWindow.readMouseLocation(p);
    EXPECT_EQ(p.x, 310);
    EXPECT_EQ(p.y, 215);
}
