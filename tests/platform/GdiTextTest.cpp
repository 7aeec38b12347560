// Text: fonts by the height sign rule, layout in the rectangle, background modes, clipping.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/GdiTestCanvas.h"
#include "platform/Gdi.h"

namespace {

// Draws short strings on small canvases and reads the pixels back to check fonts, placement,
// background modes and clipping. Three distinct colours let a test tell untouched paper, filled
// text background and full ink apart. makeFont hands a new font to a TextCanvas, which keeps it
// selected for its whole life and then deletes it. Because measuring and drawing go through the
// same device context, extent and metrics give the sizes from which the tests work out where
// pixels must land.
constexpr COLORREF paper = RGB(200, 0, 0);
constexpr COLORREF textBk = RGB(0, 0, 255);
// Paper and text background both have a green value of 0 and ink has 255, so green alone measures
// how much ink covers a blended pixel.
constexpr COLORREF ink = RGB(255, 255, 255);

// The caller owns the returned font. Here it goes straight into a TextCanvas, whose destructor
// deletes it. The sign of height passes through unchanged: positive asks for a cell height,
// negative for a character height.
HFONT makeFont(const char* face, LONG height, LONG weight = FW_NORMAL, BYTE italic = 0,
               BYTE family = 0x22) {
    LOGFONTA l{};
    l.lfHeight = height;
    l.lfWeight = weight;
    l.lfItalic = italic;
    l.lfPitchAndFamily = family;
    l.lfOutPrecision = OUT_STRING_PRECIS;
    l.lfClipPrecision = CLIP_STROKE_PRECIS;
    // The structure starts zeroed and at most LF_FACESIZE - 1 bytes are copied, so the name stays
    // terminated even when a long face is cut. An empty face leaves the name empty, and the choice
    // then falls to the family byte.
    std::strncpy(l.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&l);
}

// A canvas with a font selected, white text, and a blue text background.
struct TextCanvas : GdiTestCanvas {
    // The base is built first, so dc exists when the font is selected. The previous font is kept
    // because it must go back before this one can be deleted.
    TextCanvas(int w, int h, HFONT f) : GdiTestCanvas(w, h, paper), font(f) {
        oldFont = SelectObject(dc, font);
        SetTextColor(dc, ink);
        SetBkColor(dc, textBk);
    }
    // A font must not be deleted while it is selected, so the old one returns first. This body
    // runs before the base destructor, while dc is still there to use.
    ~TextCanvas() {
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    // The rectangle is taken by value, so a caller's copy never changes. A test that wants the
    // rectangle DT_CALCRECT writes must call DrawTextA itself. The count of -1 means the text ends
    // at its terminator.
    int draw(const char* text, RECT r, UINT flags) { return DrawTextA(dc, text, -1, &r, flags); }
    // Passes an explicit length, so the terminator is not measured. If the call fails, the zeroed
    // size is what comes back.
    SIZE extent(const char* text) {
        SIZE s{};
        GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &s);
        return s;
    }
    TEXTMETRICA metrics() {
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        return tm;
    }
    // Compares every pixel of this canvas exactly, blended edges included. The loops use this
    // canvas's size, so the other one must be at least as large.
    bool sameAs(const GdiTestCanvas& other) const {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y) != other.at(x, y)) return false;
        return true;
    }
    HFONT font;
    HGDIOBJ oldFont;
};

// No horizontal flag is included, so text starts at the left unless a test adds DT_CENTER or
// DT_RIGHT. DT_NOPREFIX keeps ampersands as plain characters.
constexpr UINT lineFlags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;

}  // namespace

TEST(GdiText, HeightSignSelectsCharacterOrCellHeight) {
    struct Case {
        const char* face;
        LONG height;
    };
    const Case cases[] = {
        {"Arial", 12}, {"Arial", 18}, {"Arial", 10}, {"Symbol", 13}, {"Small Fonts", 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.face << " " << c.height);
        TextCanvas cell(4, 4, makeFont(c.face, c.height));
        EXPECT_EQ(cell.metrics().tmHeight, c.height) << "positive: cell height";
        TextCanvas character(4, 4, makeFont(c.face, -c.height));
        const TEXTMETRICA tm = character.metrics();
        // Internal leading is the part of the cell above the character height. For a request of
        // -12, a cell of 15 rows must therefore report a leading of 3.
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, c.height) << "negative: character height";
    }
}

TEST(GdiText, SmallFontsFitsValueBoxes) {
    TextCanvas c(36, 14, makeFont("Small Fonts", 10));
    EXPECT_EQ(c.metrics().tmHeight, 10);
    // A limit of 34 in a box 36 wide leaves a pixel free on each side when centred. The lower
    // limit on the next line catches a measurement that is empty or far too narrow.
    EXPECT_LE(c.extent("20.0 kHz").cx, 34);
    EXPECT_GT(c.extent("20.0 kHz").cx, 20);
    // Bitmap strikes draw crisply: only full ink or the paper.
    SetBkMode(c.dc, TRANSPARENT);
    c.draw("20.0 kHz", RECT{0, 0, 36, 14}, lineFlags | DT_CENTER);
    int inked = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 36; ++x) {
            const COLORREF p = c.at(x, y);
            EXPECT_TRUE(p == ink || p == paper) << x << "," << y;
            // The comparison adds 1 for a full ink pixel and 0 for paper. The total guards against
            // a blank canvas, which would pass the two-colour check.
            inked += p == ink;
        }
    EXPECT_GT(inked, 20);
}

TEST(GdiText, StyleAndFaceSelection) {
    TextCanvas regular(4, 4, makeFont("Arial", -14));
    TextCanvas bold(4, 4, makeFont("Arial", -14, FW_BOLD));
    EXPECT_GT(bold.extent("Room Size").cx, regular.extent("Room Size").cx);
    EXPECT_EQ(bold.metrics().tmWeight, FW_BOLD);

    // Italic and underline change the drawing; the underline is one full-width row.
    const RECT line{0, 0, 60, 20};
    TextCanvas upright(60, 20, makeFont("Arial", -12));
    upright.draw("Wet/Dry", line, lineFlags);
    TextCanvas italic(60, 20, makeFont("Arial", -12, FW_NORMAL, 1));
    italic.draw("Wet/Dry", line, lineFlags);
    EXPECT_FALSE(italic.sameAs(upright));
    // Filled in by hand because makeFont has no underline parameter. Height and face match the
    // upright canvas, so the underline is the intended difference.
    LOGFONTA ul{};
    ul.lfHeight = -12;
    ul.lfUnderline = 1;
    std::strcpy(ul.lfFaceName, "Arial");
    TextCanvas underlined(60, 20, CreateFontIndirectA(&ul));
    underlined.draw("Wet/Dry", line, lineFlags);
    const int width = underlined.extent("Wet/Dry").cx;
    int fullRows = 0;
    // Counts rows that are solid ink across the text's width with the underline but not without
    // it. The second condition keeps a glyph's own horizontal stroke from counting as the
    // underline.
    for (int y = 0; y < 20; ++y)
        fullRows += underlined.row(y, ink).substr(0, width) == std::string(width, '#') &&
                    upright.row(y, ink).substr(0, width) != std::string(width, '#');
    EXPECT_EQ(fullRows, 1);

    // No face named: the pitch and family byte picks serif, fixed or sans.
    TextCanvas roman(4, 4, makeFont("", -12, FW_NORMAL, 0, FF_ROMAN | VARIABLE_PITCH));
    TextCanvas fixed(4, 4, makeFont("", -12, FW_NORMAL, 0, FF_MODERN | FIXED_PITCH));
    TextCanvas sans(4, 4, makeFont("", -12, FW_NORMAL, 0, FF_SWISS | VARIABLE_PITCH));
    // Four narrow and four wide letters measure the same only when each character has the same
    // advance. The sans face must fail that same comparison.
    EXPECT_EQ(fixed.extent("iiii").cx, fixed.extent("WWWW").cx);
    EXPECT_NE(sans.extent("iiii").cx, sans.extent("WWWW").cx);
    EXPECT_NE(roman.extent("Room Size Decay").cx, sans.extent("Room Size Decay").cx);

    // An unknown face draws as the default sans face.
    TextCanvas arial(60, 20, makeFont("Arial", -12));
    TextCanvas unknown(60, 20, makeFont("No Such Face", -12));
    arial.draw("Decay", RECT{0, 0, 60, 20}, lineFlags);
    unknown.draw("Decay", RECT{0, 0, 60, 20}, lineFlags);
    EXPECT_TRUE(unknown.sameAs(arial));

    // The symbol face reads bytes in its own encoding: 'm' is not the Latin letter.
    TextCanvas symbol(30, 20, makeFont("Symbol", -13, FW_NORMAL, 0, 0x50));
    TextCanvas latin(30, 20, makeFont("Arial", -13));
    EXPECT_EQ(symbol.metrics().tmCharSet, SYMBOL_CHARSET);
    symbol.draw("m", RECT{0, 0, 30, 20}, lineFlags);
    latin.draw("m", RECT{0, 0, 30, 20}, lineFlags);
    EXPECT_NE(symbol.inkBox(textBk).right, 0);
    EXPECT_FALSE(symbol.sameAs(latin));
}

TEST(GdiText, OpaqueFillsTheCellBoxTransparentOnlyInks) {
    const char* text = "Wet/Dry";
    const RECT r{5, 3, 95, 33};
    TextCanvas opaque(100, 40, makeFont("Arial", -12));
    const SIZE s = opaque.extent(text);
    const int left = r.left + 1;  // start 1 pixel in, as a left-aligned label does
    const int top = (r.top + r.bottom - s.cy) / 2;
    SetBkMode(opaque.dc, OPAQUE);
    opaque.draw(text, RECT{left, r.top, r.right, r.bottom}, lineFlags);
    TextCanvas transparent(100, 40, makeFont("Arial", -12));
    SetBkMode(transparent.dc, TRANSPARENT);
    transparent.draw(text, RECT{left, r.top, r.right, r.bottom}, lineFlags);

    int inkPixels = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) {
            // The box is half-open, as a RECT is: the left and top edges belong to it, while left
            // + cx and top + cy are the first pixels outside.
            const bool inBox = x >= left && x < left + s.cx && y >= top && y < top + s.cy;
            const COLORREF o = opaque.at(x, y), t = transparent.at(x, y);
            if (!inBox) {
                // ASSERT ends the test at the first wrong pixel, where EXPECT could report up to
                // 4000 of them for one misplaced box.
                ASSERT_EQ(o, paper) << "opaque outside its box at " << x << "," << y;
                ASSERT_EQ(t, paper) << "transparent outside its box at " << x << "," << y;
                continue;
            }
            // Inside the box the opaque one shows no paper, the transparent one no blue.
            ASSERT_NE(o, paper) << x << "," << y;
            ASSERT_NE(t, textBk) << x << "," << y;
            // Counts only pixels of full ink. Blended edge pixels pass both checks above but prove
            // less, so they are left out.
            inkPixels += t == ink;
        }
    EXPECT_GT(inkPixels, 10);
}

TEST(GdiText, AlignmentPlacesTheLineInTheRectangle) {
    struct Case {
        UINT flags;
        const char* what;
    };
    const Case cases[] = {{DT_LEFT, "left"}, {DT_CENTER, "centre"}, {DT_RIGHT, "right"}};
    const char* text = "20.0 kHz";
    const RECT r{10, 4, 110, 31};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextCanvas t(120, 40, makeFont("Arial", -12));
        const SIZE s = t.extent(text);
        SetBkMode(t.dc, OPAQUE);
        // The return value is the distance from the rectangle's top to the bottom of the line, not
        // the line height alone. With cy = 15 the line starts at (4 + 31 - 15) / 2 = 10 and ends
        // at 25, so the result is 21.
        EXPECT_EQ(t.draw(text, r, lineFlags | c.flags),
                  (r.top + r.bottom - s.cy) / 2 + s.cy - r.top);
        // The background box shows where the line went.
        const RECT box = t.inkBox(paper);
        const LONG expectedLeft = c.flags == DT_CENTER  ? (r.left + r.right - s.cx) / 2
                                  : c.flags == DT_RIGHT ? r.right - s.cx
                                                        : r.left;
        EXPECT_EQ(box.left, expectedLeft);
        EXPECT_EQ(box.right, expectedLeft + s.cx);
        EXPECT_EQ(box.top, (r.top + r.bottom - s.cy) / 2);
        EXPECT_EQ(box.bottom, box.top + s.cy);
    }
}

TEST(GdiText, CentredInkIsCentredWithinAPixel) {
    // The centre of the visible ink (pixels at least half covered; the green channel carries
    // the white ink's coverage over the red paper) lies within a pixel of the rectangle's
    // centre: its two margins differ by at most 2. (The exact placement of the line's box is
    // checked by the alignment test.)
    for (const char* text : {"HIH", "0", "XOX", "20.0 kHz"}) {
        for (LONG height : {-10L, -12L, -14L, -18L}) {
            SCOPED_TRACE(testing::Message() << text << " " << height);
            TextCanvas t(80, 40, makeFont("Arial", height));
            SetBkMode(t.dc, TRANSPARENT);
            const RECT r{6, 2, 74, 38};
            t.draw(text, r, lineFlags | DT_CENTER);
            // Each bound starts beyond the opposite end, so the first inked pixel sets all four.
            // If nothing is inked, right stays -1 and the ASSERT_GE below stops the case.
            int left = t.width, right = -1, top = t.height, bottom = -1;
            for (int y = 0; y < t.height; ++y)
                for (int x = 0; x < t.width; ++x)
                    if (GetGValue(t.at(x, y)) >= 128) {
                        left = std::min(left, x), right = std::max(right, x);
                        top = std::min(top, y), bottom = std::max(bottom, y);
                    }
            ASSERT_GE(right, left);
            // right is the last inked column, while r.right is one past the rectangle, hence the
            // extra 1. Ink from 20 to 60 has margins 20 - 6 = 14 and 73 - 60 = 13, a difference of
            // 1.
            EXPECT_LE(std::abs((left - r.left) - (r.right - 1 - right)), 2);
            if (std::string(text) !=
                "20.0 kHz") {  // digits and capitals only: centred vertically too
                EXPECT_LE(std::abs((top - r.top) - (r.bottom - 1 - bottom)), 2);
            }
        }
    }
}

TEST(GdiText, ClippedToTheRectangleUnlessNoClip) {
    const char* text = "Sensitivity and more";
    // Only 30 by 12 pixels, less than the text needs, with canvas left free on every side so that
    // unclipped output can be seen.
    const RECT r{20, 10, 50, 22};
    for (UINT extra : {0u, static_cast<UINT>(DT_NOCLIP)}) {
        TextCanvas t(120, 40, makeFont("Arial", -14));
        SetBkMode(t.dc, OPAQUE);
        t.draw(text, r, lineFlags | DT_CENTER | extra);
        const RECT box = t.inkBox(paper);
        if (extra == 0) {
            EXPECT_GE(box.left, r.left);
            EXPECT_LE(box.right, r.right);
            EXPECT_GE(box.top, r.top);
            EXPECT_LE(box.bottom, r.bottom);
            // Centred text that is too wide spills over both sides, so clipping must leave its
            // background touching both edges exactly.
            EXPECT_EQ(box.left, r.left) << "overflowing centred text fills the whole width";
            EXPECT_EQ(box.right, r.right);
        } else {
            EXPECT_LT(box.left, r.left);
            EXPECT_GT(box.right, r.right);
        }
    }
}

TEST(GdiText, PrefixesLinesAndMeasuring) {
    // A single ampersand marks a mnemonic and is not printed; a doubled one prints one.
    TextCanvas plain(60, 20, makeFont("Arial", -12));
    TextCanvas prefixed(60, 20, makeFont("Arial", -12));
    plain.draw("A&B", RECT{0, 0, 60, 20}, DT_SINGLELINE | DT_NOPREFIX);
    prefixed.draw("&A&&B", RECT{0, 0, 60, 20}, DT_SINGLELINE);
    // Equality covers every pixel, so the mnemonic letter must also be drawn without an underline
    // here.
    EXPECT_TRUE(prefixed.sameAs(plain));
    TextCanvas literal(60, 20, makeFont("Arial", -12));
    literal.draw("&A&&B", RECT{0, 0, 60, 20}, DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_FALSE(literal.sameAs(plain));

    TextCanvas m(10, 10, makeFont("Arial", 16));
    // Starts empty at (3, 4). Measuring must keep that corner and move only right and bottom,
    // which the offsets in the checks below rely on.
    RECT calc{3, 4, 3, 4};
    const SIZE one = m.extent("Pre-Delay");
    EXPECT_EQ(DrawTextA(m.dc, "Pre-Delay\nHPF", -1, &calc, DT_CALCRECT), 32);
    EXPECT_EQ(calc.right, 3 + one.cx);
    EXPECT_EQ(calc.bottom, 4 + 32);
    EXPECT_EQ(m.at(5, 5), paper) << "measuring draws nothing";
}

TEST(GdiText, BadArgumentsDrawNothing) {
    TextCanvas t(20, 20, makeFont("Arial", -12));
    RECT r{0, 0, 20, 20};
    // Its address serves as a non-null handle that names no device context.
    int bogus = 0;
    EXPECT_EQ(DrawTextA(t.dc, nullptr, -1, &r, 0), 0);
    EXPECT_EQ(DrawTextA(t.dc, "x", -1, nullptr, 0), 0);
    // Only -1 stands for terminated text; another negative count is refused with 0.
    EXPECT_EQ(DrawTextA(t.dc, "x", -5, &r, 0), 0);
    EXPECT_EQ(DrawTextA(reinterpret_cast<HDC>(&bogus), "x", -1, &r, 0), 0);
    // Every byte value, even huge heights, draws without harm.
    std::string all;
    // Starts at 1 and passes the length explicitly. With flags of 0, the line breaks and the
    // ampersand among these bytes are also processed as such.
    for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
    EXPECT_GT(DrawTextA(t.dc, all.c_str(), static_cast<int>(all.size()), &r, 0), 0);
    TextCanvas huge(20, 20, makeFont("Arial", -100000));
    EXPECT_GT(huge.draw("W", r, lineFlags), 0);
}
