// Resource bitmaps (loading, reference counts, opaque and keyed drawing) and offscreens.
#include <vector>

#include "GuiTestSupport.h"
#include "gui/GuiBitmap.h"
#include "gui/GuiOffscreen.h"

using namespace guitest;

namespace {

// Every pixel of a bitmap, read through a memory context of its own.
std::vector<COLORREF> bitmapPixels(HBITMAP bitmap, int w, int h) {
    HDC dc = CreateCompatibleDC(nullptr);
    // The previous object is kept and put back before the context goes, because GDI lets a bitmap
    // be selected into only one context at a time.
    HGDIOBJ old = SelectObject(dc, bitmap);
    std::vector<COLORREF> all;
    // Row by row, so pixel (x, y) is at index y * w + x.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) all.push_back(GetPixel(dc, x, y));
    SelectObject(dc, old);
    DeleteDC(dc);
    return all;
}

// On the 30 by 20 surfaces the parts stay at or below 87 and 95, so no value wraps and each pixel
// has its own colour. The blue of 90 also tells the canvas from the 77 of distinct.
COLORREF canvasPattern(int x, int y) { return RGB(x * 3, y * 5, 90); }
// For the sizes used here, up to 40 by 10, the parts reach at most 195 and 180, so no two pixels
// match and none is the white key.
COLORREF distinct(int x, int y) { return RGB(x * 5, y * 20, 77); }

}  // namespace

class GuiBitmapTest : public GuiTest {};

TEST_F(GuiBitmapTest, LoadsByTheLowBitsOfItsNumberAndKeepsTheWholeNumber) {
    registerBitmap(20, 6, 4, distinct);
    // The low 16 bits, 0x0014, are the 20 registered above; the 5 in the upper half must not
    // affect the lookup but has to survive in resourceId.
    BitmapRef bitmap = loadBitmap(0x00050014);
    EXPECT_EQ(bitmap->resourceId(), 0x00050014);
    EXPECT_EQ(bitmap->width(), 6);
    EXPECT_EQ(bitmap->height(), 4);
    EXPECT_NE(bitmap->bitmapHandle(), nullptr);
    EXPECT_EQ(bitmap->referenceCount(), 1);
    bitmap->retain();
    EXPECT_EQ(bitmap->referenceCount(), 2);
    bitmap->release();
    EXPECT_EQ(bitmap->referenceCount(), 1);
}

TEST_F(GuiBitmapTest, LastReleaseDeletesTheBitmapAndItsMask) {
    registerBitmap(21, 4, 4, [](int x, int) { return x == 0 ? RGB(255, 255, 255) : RGB(9, 9, 9); });
    // A plain pointer instead of a BitmapRef, so that the test itself gives up the first
    // reference.
    auto* bitmap = new GuiBitmap(21);
    MemorySurface surface(8, 8);
    GuiCanvas canvas(surface.dc, nullptr);
    // Needed only to have a mask built; without a keyed draw there would be no second handle to
    // watch.
    bitmap->blitKeyed(canvas, GuiRect{0, 0, 4, 4}, GuiPoint{0, 0});
    // Both handles are copied now because the object is gone after the last release. GetObjectType
    // then gives 0 for a handle that no longer names an object.
    const HBITMAP handle = bitmap->bitmapHandle();
    const HBITMAP mask = bitmap->keyMaskHandle();
    ASSERT_NE(mask, nullptr);
    bitmap->retain();
    bitmap->release();
    EXPECT_EQ(GetObjectType(handle), static_cast<DWORD>(OBJ_BITMAP));
    bitmap->release();
    EXPECT_EQ(GetObjectType(handle), 0u);
    EXPECT_EQ(GetObjectType(mask), 0u);
}

TEST_F(GuiBitmapTest, MissingResourceDrawsNothing) {
    // No bitmap is registered under 99 in this test, yet loading still gives an object that can be
    // asked and drawn.
    BitmapRef bitmap = loadBitmap(99);
    EXPECT_EQ(bitmap->bitmapHandle(), nullptr);
    EXPECT_EQ(bitmap->width(), 0);
    EXPECT_EQ(bitmap->height(), 0);
    MemorySurface surface(10, 10, RGB(1, 2, 3));
    GuiCanvas canvas(surface.dc, nullptr);
    bitmap->blit(canvas, GuiRect{0, 0, 10, 10}, GuiPoint{0, 0});
    bitmap->blitKeyed(canvas, GuiRect{0, 0, 10, 10}, GuiPoint{0, 0});
    EXPECT_EQ(surface.pixels(), std::vector<COLORREF>(100, RGB(1, 2, 3)));
}

TEST_F(GuiBitmapTest, BlitCopiesTheBlockAtTheOffsetToTheRectangle) {
    registerBitmap(22, 40, 10, distinct);
    BitmapRef bitmap = loadBitmap(22);
    MemorySurface surface(50, 40, RGB(0, 0, 0));
    GuiCanvas canvas(surface.dc, nullptr);
    // Right and bottom are exclusive, so a block of 20 by 5 is copied: canvas (10, 20) shows
    // bitmap pixel (5, 0), and canvas (29, 24) shows (24, 4).
    bitmap->blit(canvas, GuiRect{10, 20, 30, 25}, GuiPoint{5, 0});
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) {
            const bool inside = x >= 10 && x < 30 && y >= 20 && y < 25;
            ASSERT_EQ(surface.at(x, y), inside ? distinct(x - 10 + 5, y - 20) : RGB(0, 0, 0))
                << x << "," << y;
        }
}

// Keyed drawing against the pixel rule: exactly the key colour is see-through, the rest is
// the bitmap's; the bitmap itself comes out unchanged and its mask is built once.
TEST_F(GuiBitmapTest, KeyedBlitShowsTheCanvasExactlyWhereTheBitmapHasTheKeyColour) {
    struct Case {
        const char* name;
        COLORREF (*pixel)(int, int);
        GuiRect r;
        GuiPoint offset;
    };
    // The last case starts at (8, 5) in a bitmap of 16 by 10, so only 8 by 5 pixels are left for a
    // rectangle of 10 by 8; the rest of it must keep the canvas.
    const Case cases[] = {
        {"mixed",
         [](int x, int y) {
             // The factor 2 shifts the sequence from row to row, so key pixels meet the other
             // colours both sideways and up and down.
             switch ((x + 2 * y) % 5) {
             case 0: return RGB(255, 255, 255);
             case 1: return RGB(254, 255, 255);  // near white: opaque
             case 2: return RGB(255, 255, 254);
             case 3: return RGB(0, 0, 0);
             default: return RGB(x * 10, 200, y * 10);
             }
         },
         {3, 4, 15, 12},
         {2, 1}},
        {"all key", [](int, int) { return RGB(255, 255, 255); }, {0, 0, 16, 10}, {0, 0}},
        {"no key", [](int x, int y) { return distinct(x, y); }, {5, 2, 21, 12}, {0, 0}},
        {"offset past the corner",
         [](int x, int y) { return x < y ? RGB(255, 255, 255) : RGB(50, 0, 0); },
         {0, 0, 10, 8},
         {8, 5}},
    };
    const int w = 16, h = 10;
    WORD id = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        registerBitmap(id, w, h, c.pixel);
        // The number moves on after loading, which gives each case a resource of its own.
        BitmapRef bitmap = loadBitmap(id++);
        const std::vector<COLORREF> original = bitmapPixels(bitmap->bitmapHandle(), w, h);
        MemorySurface surface(30, 20);
        // Gets the same background but a plain blit, for the comparison in the case without key
        // pixels.
        MemorySurface opaque(30, 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                SetPixel(surface.dc, x, y, canvasPattern(x, y));
                SetPixel(opaque.dc, x, y, canvasPattern(x, y));
            }
        {
            GuiCanvas canvas(surface.dc, nullptr);
            // The mask does not exist until the first keyed draw. The second draw must find the
            // same handle, and as it covers the same place, the pixels checked below are the
            // result of both.
            EXPECT_EQ(bitmap->keyMaskHandle(), nullptr);
            bitmap->blitKeyed(canvas, c.r, c.offset);
            const HBITMAP mask = bitmap->keyMaskHandle();
            EXPECT_NE(mask, nullptr);
            EXPECT_EQ(bitmapPixels(bitmap->bitmapHandle(), w, h), original);
            bitmap->blitKeyed(canvas, c.r, c.offset);
            EXPECT_EQ(bitmap->keyMaskHandle(), mask);
            EXPECT_EQ(bitmapPixels(bitmap->bitmapHandle(), w, h), original);
            GuiCanvas plain(opaque.dc, nullptr);
            bitmap->blit(plain, c.r, c.offset);
        }
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                // Maps a canvas pixel back to the bitmap. In the mixed case canvas (3, 4) gives
                // (2, 1), where (2 + 2 * 1) % 5 is 4, so RGB(20, 200, 10) is expected.
                const int bx = x - c.r.left + c.offset.x, by = y - c.r.top + c.offset.y;
                const bool inside =
                    x >= c.r.left && x < c.r.right && y >= c.r.top && y < c.r.bottom;
                // Stays the canvas colour outside the rectangle, beyond the bitmap's edge and on
                // key pixels.
                COLORREF expected = canvasPattern(x, y);
                if (inside && bx >= 0 && bx < w && by >= 0 && by < h &&
                    c.pixel(bx, by) != RGB(255, 255, 255))
                    expected = c.pixel(bx, by);
                ASSERT_EQ(surface.at(x, y), expected) << x << "," << y;
                // Without key pixels keyed drawing is plain drawing.
                if (std::string(c.name) == "no key") {
                    ASSERT_EQ(surface.at(x, y), opaque.at(x, y));
                }
            }
    }
}

TEST_F(GuiBitmapTest, NewOffscreenIsEntirelyItsColourInTheWindowsDepth) {
    HWND host = DesktopCreateHostWindow(0, 0, 50, 50, "host");
    GuiFrame windowed(GuiRect{0, 0, 50, 50}, host, nullptr);
    GuiFrame windowless(GuiRect{0, 0, 50, 50}, nullptr, nullptr);
    struct Case {
        GuiFrame* frame;
        GuiColor color;
    };
    // Covers a frame with a window, one without, and no frame at all; each must give the same
    // depth.
    for (Case c : {Case{&windowed, colorBlack}, Case{&windowed, GuiColor{12, 34, 56, 0}},
                   Case{&windowless, colorMagenta}, Case{nullptr, colorWhite}}) {
        GuiOffscreen offscreen(c.frame, 10, 10, c.color);
        HDC dc = offscreen.deviceContext();
        BITMAP description{};
        ASSERT_NE(GetObjectA(GetCurrentObject(dc, OBJ_BITMAP), sizeof(description), &description),
                  0);
        EXPECT_EQ(description.bmWidth, 10);
        EXPECT_EQ(description.bmHeight, 10);
        EXPECT_EQ(description.bmBitsPixel, 32);  // not the 1 bit of a fresh memory context
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(GetPixel(dc, x, y), toColorRef(c.color)) << x << "," << y;
        // Pen and brush start out in the fill colour as well.
        EXPECT_EQ(offscreen.currentPenColor(), c.color);
        EXPECT_EQ(offscreen.currentBrushColor(), c.color);
    }
}

TEST_F(GuiBitmapTest, OffscreenCopiesToACanvasAndLeavesNothingBehind) {
    MemorySurface surface(30, 30, RGB(0, 0, 0));
    GuiCanvas canvas(surface.dc, nullptr);
    HGDIOBJ memoryBitmap, pen, brush;
    {
        GuiOffscreen offscreen(nullptr, 12, 8, colorBlue);
        offscreen.setBrushColor(colorRed);
        offscreen.fillRectInside(GuiRect{3, 2, 12, 8});  // x 4..11, y 3..7 red
        // The handles are read while the offscreen lives; the end of this scope destroys it, and
        // the checks at the bottom need them afterwards.
        memoryBitmap = GetCurrentObject(offscreen.deviceContext(), OBJ_BITMAP);
        pen = GetCurrentObject(offscreen.deviceContext(), OBJ_PEN);
        brush = GetCurrentObject(offscreen.deviceContext(), OBJ_BRUSH);
        // Copies 8 by 6 pixels from (2, 1) on, which lies wholly inside the 12 by 8 offscreen.
        offscreen.blitTo(canvas, GuiRect{10, 10, 18, 16}, GuiPoint{2, 1});
    }
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            COLORREF expected = RGB(0, 0, 0);
            if (x >= 10 && x < 18 && y >= 10 && y < 16) {
                // Canvas (12, 12) maps to (4, 3), the first red pixel, while (11, 12) maps to (3,
                // 3) and is still blue.
                const int ox = x - 10 + 2, oy = y - 10 + 1;
                expected = ox >= 4 && oy >= 3 ? RGB(255, 0, 0) : RGB(0, 0, 255);
            }
            ASSERT_EQ(surface.at(x, y), expected) << x << "," << y;
        }
    EXPECT_EQ(GetObjectType(memoryBitmap), 0u);
    EXPECT_EQ(GetObjectType(pen), 0u);
    EXPECT_EQ(GetObjectType(brush), 0u);
}
