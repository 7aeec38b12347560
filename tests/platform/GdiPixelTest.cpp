// Pixel rules of lines, fills and block transfers, on memory bitmaps.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

#include "tests/support/GdiTestCanvas.h"
#include "platform/Gdi.h"
#include "tests/support/TestSeed.h"

namespace {

constexpr COLORREF white = RGB(255, 255, 255);
constexpr COLORREF black = RGB(0, 0, 0);
constexpr COLORREF ink = RGB(200, 10, 20);

// Matches the colour exactly, so pixels of some blended or wrong shade are not counted. The result
// runs row by row, not in drawing order.
std::vector<POINT> inkedPixels(const GdiTestCanvas& c, COLORREF color) {
    std::vector<POINT> out;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if (c.at(x, y) == color) out.push_back(POINT{x, y});
    return out;
}

bool contains(const std::vector<POINT>& v, int x, int y) {
    for (const POINT& p : v)
        if (p.x == x && p.y == y) return true;
    return false;
}

}  // namespace

// The lines are judged by properties, not by a fixed picture: the pixel count, the presence of the
// start, the absence of the end, and no pixel standing alone. The exact path of a sloping line is
// left open.
TEST(GdiLines, EndPointIsExcludedAndEveryStepIsOnePixel) {
    struct Case {
        int x0, y0, x1, y1;
    };
    const Case cases[] = {
        {2, 5, 9, 5},    // right
        {9, 5, 2, 5},    // left
        {4, 1, 4, 10},   // down
        {4, 10, 4, 1},   // up
        {1, 1, 8, 8},    // diagonal
        {8, 1, 1, 8},    // anti-diagonal
        {0, 0, 10, 3},   // shallow
        {10, 11, 7, 0},  // steep, backwards
        {3, 3, 3, 3},    // no length: nothing
    };
    for (const Case& c : cases) {
        GdiTestCanvas canvas(12, 12);
        HPEN pen = CreatePen(PS_SOLID, 1, ink);
        HGDIOBJ old = SelectObject(canvas.dc, pen);
        MoveToEx(canvas.dc, c.x0, c.y0, nullptr);
        LineTo(canvas.dc, c.x1, c.y1);
        const std::vector<POINT> px = inkedPixels(canvas, ink);
        // One pixel per step along the longer axis: (0,0) to (10,3) takes max(10, 3) = 10 pixels,
        // and a line without length takes 0.
        const size_t steps = std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0));
        SCOPED_TRACE(testing::Message()
                     << "(" << c.x0 << "," << c.y0 << ")->(" << c.x1 << "," << c.y1 << ")");
        EXPECT_EQ(px.size(), steps);
        EXPECT_FALSE(contains(px, c.x1, c.y1)) << "end point drawn";
        if (steps > 0) {
            EXPECT_TRUE(contains(px, c.x0, c.y0)) << "start point missing";
        }
        // Connected: every pixel but the start has a neighbour among the others.
        for (const POINT& p : px) {
            // A single pixel has no other to touch, so it counts as connected from the start.
            bool near = px.size() == 1;
            for (const POINT& q : px)
                if ((q.x != p.x || q.y != p.y) && std::abs(q.x - p.x) <= 1 &&
                    std::abs(q.y - p.y) <= 1)
                    near = true;
            EXPECT_TRUE(near) << p.x << "," << p.y;
        }
        // The canvas must let go of the pen first, or the delete would be refused.
        SelectObject(canvas.dc, old);
        DeleteObject(pen);
    }
}

TEST(GdiLines, ClosedOutlineCoversAllFourCorners) {
    GdiTestCanvas canvas(24, 24);
    HGDIOBJ old = SelectObject(canvas.dc, GetStockObject(WHITE_PEN));
    // Each side leaves out its own end point, and the next side begins there and draws it. The
    // last side stops short of (10, 10), which the first one already drew, so no corner is
    // missing.
    MoveToEx(canvas.dc, 10, 10, nullptr);
    LineTo(canvas.dc, 20, 10);
    LineTo(canvas.dc, 20, 20);
    LineTo(canvas.dc, 10, 20);
    LineTo(canvas.dc, 10, 10);
    for (int i = 10; i <= 20; ++i) {
        EXPECT_EQ(canvas.at(i, 10), white) << i;
        EXPECT_EQ(canvas.at(i, 20), white) << i;
        EXPECT_EQ(canvas.at(10, i), white) << i;
        EXPECT_EQ(canvas.at(20, i), white) << i;
    }
    EXPECT_EQ(canvas.at(15, 15), black);
    // One pixel beyond the corner (20, 20) stays black, so no side overshoots.
    EXPECT_EQ(canvas.at(21, 20), black);
    SelectObject(canvas.dc, old);
}

TEST(GdiLines, PenStylesAndPosition) {
    struct Case {
        int style;
        const char* row;  // pixels of a horizontal line from 0 to 20
    };
    // Dots run three pixels on and three off: 0 to 2, 6 to 8, 12 to 14, then 18 and 19, where the
    // line stops because its end at 20 is excluded.
    const Case cases[] = {
        {PS_SOLID, "####################...."},
        {PS_DOT, "###...###...###...##...."},
        {PS_NULL, "........................"},
        {99, "####################...."},  // unknown styles draw solid
    };
    for (const Case& c : cases) {
        GdiTestCanvas canvas(24, 3);
        HPEN pen = CreatePen(c.style, 1, ink);
        HGDIOBJ old = SelectObject(canvas.dc, pen);
        POINT before{-1, -1};
        MoveToEx(canvas.dc, 0, 1, &before);
        LineTo(canvas.dc, 20, 1);
        EXPECT_EQ(canvas.row(1, ink), c.row) << "style " << c.style;
        EXPECT_EQ(canvas.row(0, ink), std::string(24, '.'));
        POINT now{};
        // MoveToEx hands back the position it replaces, which is how the point left by LineTo can
        // be read.
        MoveToEx(canvas.dc, 0, 0, &now);
        EXPECT_EQ(now.x, 20) << "the end point becomes the pen position";
        EXPECT_EQ(now.y, 1);
        SelectObject(canvas.dc, old);
        DeleteObject(pen);
    }
}

TEST(GdiLines, ClippingDoesNotMoveThePixels) {
    // The same lines on a small bitmap and, shifted, on one large enough to hold them whole:
    // the small one must show exactly the large one's pixels (dash phase included).
    const uint32_t seed = testSeed(2026);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    const int shift = 300;
    GdiTestCanvas small(20, 16), large(620, 620);
    for (int round = 0; round < 40; ++round) {
        small.clear(black);
        large.clear(black);
        // Even rounds draw solid lines and odd rounds dotted ones, so a dash pattern that
        // restarted at the clip edge would show up.
        const int style = round % 2 ? PS_DOT : PS_SOLID;
        // Coordinates run from -290 to 309. Most of that range lies outside the 20x16 canvas, but
        // adding the shift gives 10 to 609, which fits the 620x620 one whole.
        const int x0 = static_cast<int>(rng() % 600) - 290,
                  y0 = static_cast<int>(rng() % 600) - 290;
        const int x1 = static_cast<int>(rng() % 600) - 290,
                  y1 = static_cast<int>(rng() % 600) - 290;
        for (GdiTestCanvas* c : {&small, &large}) {
            // Both canvases get the same line; the large one gets it moved by 300 on each axis.
            const int d = c == &large ? shift : 0;
            HPEN pen = CreatePen(style, 1, ink);
            HGDIOBJ old = SelectObject(c->dc, pen);
            MoveToEx(c->dc, x0 + d, y0 + d, nullptr);
            LineTo(c->dc, x1 + d, y1 + d);
            SelectObject(c->dc, old);
            DeleteObject(pen);
        }
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(small.at(x, y), large.at(x + shift, y + shift))
                    << "(" << x0 << "," << y0 << ")->(" << x1 << "," << y1 << ") style " << style
                    << " at " << x << "," << y;
    }
    // End points at the far ends of the coordinate range still give the visible pixels.
    small.clear(black);
    HGDIOBJ old = SelectObject(small.dc, GetStockObject(WHITE_PEN));
    // The ends lie 4,000,000,000 apart, more than a signed 32-bit integer holds, so a difference
    // taken in that type would overflow.
    MoveToEx(small.dc, -2000000000, 3, nullptr);
    LineTo(small.dc, 2000000000, 3);
    // The vertical line runs upwards across almost the whole 32-bit range, a distance of
    // 4,294,967,294.
    MoveToEx(small.dc, 5, 2147483647, nullptr);
    LineTo(small.dc, 5, -2147483647);
    SelectObject(small.dc, old);
    // Row 3 is full from the horizontal line, and the crossing at column 5 changes nothing because
    // both use the same pen. Row 4 shows the vertical line alone.
    EXPECT_EQ(small.row(3, white), std::string(20, '#'));
    EXPECT_EQ(small.row(4, white), ".....#..............");
}

// A pen of width 3 puts a 3x3 square on each point of the line. Points 4 to 9 in row 5 therefore
// ink columns 3 to 10 in rows 4 to 6.
TEST(GdiLines, WidePensDrawSquaresAroundEachPoint) {
    GdiTestCanvas c(16, 12);
    HPEN pen = CreatePen(PS_SOLID, 3, ink);
    HGDIOBJ old = SelectObject(c.dc, pen);
    MoveToEx(c.dc, 4, 5, nullptr);
    LineTo(c.dc, 10, 5);
    for (int y : {4, 5, 6})
        EXPECT_EQ(c.row(y, ink), "...########.....") << y;  // points 4 to 9, one pixel either side
    EXPECT_EQ(c.row(3, ink), std::string(16, '.'));
    EXPECT_EQ(c.row(7, ink), std::string(16, '.'));
    // An absurd width is drawn bounded, not refused and not endless.
    HPEN huge = CreatePen(PS_SOLID, 2000000000, ink);
    SelectObject(c.dc, huge);
    c.clear(black);
    MoveToEx(c.dc, 8, 6, nullptr);
    LineTo(c.dc, 9, 6);
    EXPECT_EQ(c.inkBox(black).right, 16);
    // The first pen was already freed when the huge one replaced it; restoring the old pen frees
    // the huge one, and both deletes can follow.
    SelectObject(c.dc, old);
    DeleteObject(pen);
    DeleteObject(huge);
}

TEST(GdiFill, RightColumnAndBottomRowExcluded) {
    struct Case {
        RECT r;
        int expectedPixels;
        // The box of changed pixels, with right and bottom exclusive; all zeros stands for no ink
        // at all.
        RECT inkBox;
    };
    // The count is width times height without the far edges: {2, 3, 6, 5} gives 4 * 2 = 8. For
    // rectangles that stick out, only the visible part counts: {-5, -5, 3, 2} leaves 3 * 2 = 6,
    // and {20, 20, 99, 99} leaves 4 * 4 = 16.
    const Case cases[] = {
        {{2, 3, 6, 5}, 8, {2, 3, 6, 5}},          {{11, 11, 20, 20}, 81, {11, 11, 20, 20}},
        {{10, 10, 11, 20}, 10, {10, 10, 11, 20}}, {{5, 5, 5, 9}, 0, {0, 0, 0, 0}},  // no width
        {{8, 8, 3, 3}, 0, {0, 0, 0, 0}},    // inverted: nothing
        {{-5, -5, 3, 2}, 6, {0, 0, 3, 2}},  // cut to the bitmap
        {{20, 20, 99, 99}, 16, {20, 20, 24, 24}},
    };
    for (const Case& c : cases) {
        GdiTestCanvas canvas(24, 24);
        HBRUSH b = CreateSolidBrush(ink);
        // An empty or inverted rectangle still reports success. The brush is passed in and not
        // selected here, so it can be deleted right after the call.
        EXPECT_EQ(FillRect(canvas.dc, &c.r, b), 1);
        DeleteObject(b);
        SCOPED_TRACE(testing::Message()
                     << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom);
        EXPECT_EQ(static_cast<int>(inkedPixels(canvas, ink).size()), c.expectedPixels);
        const RECT box = canvas.inkBox(black);
        EXPECT_EQ(box.left, c.inkBox.left);
        EXPECT_EQ(box.top, c.inkBox.top);
        EXPECT_EQ(box.right, c.inkBox.right);
        EXPECT_EQ(box.bottom, c.inkBox.bottom);
    }
}

TEST(GdiFill, NullBrushAndBadBrush) {
    GdiTestCanvas canvas(4, 4);
    RECT r{0, 0, 4, 4};
    // The null brush is a valid brush that paints nothing, so the call succeeds. An unknown brush
    // and a missing rectangle are failures with result 0, and the final check shows that none of
    // the three calls left ink.
    EXPECT_EQ(FillRect(canvas.dc, &r, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 1);
    int bogus = 0;
    EXPECT_EQ(FillRect(canvas.dc, &r, reinterpret_cast<HBRUSH>(&bogus)), 0);
    EXPECT_EQ(FillRect(canvas.dc, nullptr, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 0);
    EXPECT_EQ(canvas.inkBox(black).right, 0);
}

// Block transfers between colour and monochrome bitmaps, for every raster operation used.
TEST(GdiBlit, RasterOperationsAndConversions) {
    const COLORREF a = RGB(0xF0, 0x0F, 0x55);
    const COLORREF d = RGB(0x3C, 0xC3, 0xFF);
    // One combination of bitmap depths, raster operation and uniform colours, with the destination
    // colour it must produce.
    struct Case {
        const char* what;
        bool srcMono, dstMono;
        DWORD rop;
        COLORREF src;  // colour, or for mono: black/white
        COLORREF dst;
        COLORREF expected;
    };
    // Colour to monochrome consults the source's background colour; monochrome to colour consults
    // the destination's text colour for 0 and background colour for 1. The three values differ, so
    // taking a colour from the wrong context or role changes the result.
    const COLORREF srcBk = RGB(10, 20, 30);  // source context's background colour
    const COLORREF dstText = RGB(1, 2, 3);   // destination's text colour
    const COLORREF dstBk = RGB(250, 240, 230);
    // The colour results work channel by channel. For red, AND gives 0xF0 & 0x3C = 0x30, XOR gives
    // 0xCC, and source with inverted destination gives 0xF0 & 0xC3 = 0xC0. In the conversion cases
    // RGB(10, 20, 31) misses the key by one step of blue and must give black.
    const Case cases[] = {
        {"copy", false, false, SRCCOPY, a, d, a},
        {"invert", false, false, NOTSRCCOPY, a, d, RGB(0x0F, 0xF0, 0xAA)},
        {"and", false, false, SRCAND, a, d, RGB(0x30, 0x03, 0x55)},
        {"or", false, false, SRCPAINT, a, d, RGB(0xFC, 0xCF, 0xFF)},
        {"xor", false, false, SRCINVERT, a, d, RGB(0xCC, 0xCC, 0xAA)},
        {"destination invert", false, false, DSTINVERT, a, d, RGB(0xC3, 0x3C, 0x00)},
        {"source and inverted destination (0x44)", false, false, 0x00440328, a, d,
         RGB(0xC0, 0x0C, 0x00)},
        {"colour key to mono", false, true, SRCCOPY, srcBk, black, white},
        {"other colour to mono", false, true, SRCCOPY, RGB(10, 20, 31), white, black},
        {"white is not the key", false, true, SRCCOPY, white, white, black},
        {"mono 1 to colour", true, false, SRCCOPY, white, d, dstBk},
        {"mono 0 to colour", true, false, SRCCOPY, black, d, dstText},
        {"mono 1 and colour", true, false, SRCAND, white, a,
         RGB(0xF0 & 250, 0x0F & 240, 0x55 & 230)},
        {"mono 0 or colour", true, false, SRCPAINT, black, a, RGB(0xF0 | 1, 0x0F | 2, 0x55 | 3)},
        {"mono invert", true, true, NOTSRCCOPY, white, white, black},
        {"mono and", true, true, SRCAND, white, black, black},
        {"mono or", true, true, SRCPAINT, black, white, white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HDC src = CreateCompatibleDC(nullptr);
        HDC dst = CreateCompatibleDC(nullptr);
        // A monochrome side has 1 bit a pixel and a colour side 32. Both start without initial
        // bits, so the loop below sets each pixel of both.
        HBITMAP sb =
            c.srcMono ? CreateBitmap(3, 2, 1, 1, nullptr) : CreateBitmap(3, 2, 1, 32, nullptr);
        HBITMAP db =
            c.dstMono ? CreateBitmap(3, 2, 1, 1, nullptr) : CreateBitmap(3, 2, 1, 32, nullptr);
        HGDIOBJ os = SelectObject(src, sb);
        HGDIOBJ od = SelectObject(dst, db);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                SetPixel(src, x, y, c.src);
                SetPixel(dst, x, y, c.dst);
            }
        SetBkColor(src, srcBk);
        SetTextColor(dst, dstText);
        SetBkColor(dst, dstBk);
        EXPECT_TRUE(BitBlt(dst, 0, 0, 3, 2, src, 0, 0, c.rop));
        // The bitmaps are uniform, so one pixel stands for the result; the last one also shows
        // that the copy reached the far corner.
        EXPECT_EQ(GetPixel(dst, 2, 1), c.expected);
        SelectObject(src, os);
        SelectObject(dst, od);
        DeleteDC(src);
        DeleteDC(dst);
        DeleteObject(sb);
        DeleteObject(db);
    }
}

TEST(GdiBlit, OffsetsAndClipping) {
    // Source: each pixel's red is its x, green its y.
    GdiTestCanvas src(40, 30);
    // Each source pixel carries its own position, so a wrong offset shows as a wrong colour. Blue
    // 7 tells a copied pixel from the background of 99.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) SetPixel(src.dc, x, y, RGB(x, y, 7));
    struct Case {
        int x, y, w, h, sx, sy;
        // The pixel landing here comes from source (probe.x - x + sx, probe.y - y + sy). For probe
        // (29, 24) in the second case that is (29 - 10 + 5, 24 - 20 + 0) = (24, 4).
        POINT probe;  // destination pixel
        COLORREF expected;
    };
    const COLORREF bg = RGB(99, 99, 99);
    // The last four cases reach outside the 40-pixel source. Starting at -4, destination 3 would
    // need column -1 and stays untouched, while 4 gets column 0. Starting at 35, destination 34
    // gets column 39 and 35 would need column 40.
    const Case cases[] = {
        {10, 20, 20, 5, 5, 0, {10, 20}, RGB(5, 0, 7)},   // block at bitmap (5,0) lands at (10,20)
        {10, 20, 20, 5, 5, 0, {29, 24}, RGB(24, 4, 7)},  // its last pixel
        {10, 20, 20, 5, 5, 0, {30, 24}, bg},             // right edge excluded
        {10, 20, 20, 5, 5, 0, {29, 25}, bg},             // bottom edge excluded
        {-3, -2, 10, 10, 0, 0, {0, 0}, RGB(3, 2, 7)},    // destination cut at its top-left
        {0, 0, 10, 10, -4, 0, {3, 0}, bg},               // no source there: unchanged
        {0, 0, 10, 10, -4, 0, {4, 0}, RGB(0, 0, 7)},
        {30, 0, 20, 5, 35, 0, {34, 0}, RGB(39, 0, 7)},  // source ends at 39
        {30, 0, 20, 5, 35, 0, {35, 0}, bg},
    };
    for (const Case& c : cases) {
        GdiTestCanvas dst(48, 32, bg);
        // A block that is cut at either bitmap is still a success, so the return value does not
        // reveal clipping.
        EXPECT_TRUE(BitBlt(dst.dc, c.x, c.y, c.w, c.h, src.dc, c.sx, c.sy, SRCCOPY));
        EXPECT_EQ(dst.at(c.probe.x, c.probe.y), c.expected)
            << c.x << "," << c.y << " " << c.w << "x" << c.h << " from " << c.sx << "," << c.sy;
    }
}

TEST(GdiBlit, OverlappingCopyWithinOneBitmap) {
    GdiTestCanvas c(8, 1);
    for (int x = 0; x < 8; ++x) SetPixel(c.dc, x, 0, RGB(x, 0, 0));
    // Source columns 0 to 5 and destination columns 2 to 7 share one row. A plain left-to-right
    // copy would read pixels it had already overwritten: column 4 would get 0 instead of 2.
    BitBlt(c.dc, 2, 0, 6, 1, c.dc, 0, 0, SRCCOPY);
    for (int x = 2; x < 8; ++x) EXPECT_EQ(c.at(x, 0), RGB(x - 2, 0, 0));
}

TEST(GdiBlit, RefusesBadArguments) {
    GdiTestCanvas c(4, 4);
    int bogus = 0;
    // Three refusals: an unknown source handle, a missing source for an operation that reads one,
    // and a negative width.
    EXPECT_FALSE(BitBlt(c.dc, 0, 0, 4, 4, reinterpret_cast<HDC>(&bogus), 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(c.dc, 0, 0, 4, 4, nullptr, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(c.dc, 0, 0, -4, 4, c.dc, 0, 0, SRCCOPY));
    // The result of WHITENESS does not depend on source pixels, so here a null source is accepted.
    EXPECT_TRUE(BitBlt(c.dc, 0, 0, 4, 4, nullptr, 0, 0, WHITENESS)) << "no source needed";
    EXPECT_EQ(c.at(3, 3), white);
}
