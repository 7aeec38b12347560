// Ownership and state of drawing objects and memory device contexts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/GdiTestCanvas.h"
#include "platform/Gdi.h"

namespace {

BITMAP describe(HGDIOBJ bitmap) {
    BITMAP bm{};
    // GetObjectA returns the number of bytes written, so a handle that is no bitmap fails here and
    // the zeroed struct is returned.
    EXPECT_EQ(GetObjectA(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
    return bm;
}

}  // namespace

TEST(GdiObjects, SelectedObjectIsNotFreedUntilDeselected) {
    HDC dc = CreateCompatibleDC(nullptr);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    // Based on the screen, not on dc, whose monochrome pixel would give a monochrome bitmap. The
    // pen's colour could not be read back from that.
    HBITMAP bitmap = CreateCompatibleBitmap(GetDC(nullptr), 4, 4);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    ASSERT_NE(oldPen, nullptr);
    ASSERT_NE(oldBrush, nullptr);
    ASSERT_NE(oldBitmap, nullptr);

    for (HGDIOBJ o :
         {static_cast<HGDIOBJ>(pen), static_cast<HGDIOBJ>(brush), static_cast<HGDIOBJ>(bitmap)}) {
        EXPECT_FALSE(DeleteObject(o));
        EXPECT_NE(GetObjectType(o), 0u) << "a refused delete must leave the object intact";
    }
    LOGPEN lp{};
    ASSERT_EQ(GetObjectA(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
    EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
    // The pen still draws after the refused delete.
    MoveToEx(dc, 0, 1, nullptr);
    // The line inks x from 0 to 2 and leaves out its end at 3, so (1, 1) lies well inside it.
    LineTo(dc, 3, 1);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(1, 2, 3));

    // SelectObject returns what it replaces. Getting the same handles back shows that the refused
    // deletes did not disturb the selections, and after this the objects can be deleted.
    EXPECT_EQ(SelectObject(dc, oldPen), pen);
    EXPECT_EQ(SelectObject(dc, oldBrush), brush);
    EXPECT_EQ(SelectObject(dc, oldBitmap), bitmap);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(bitmap));
    // Type 0 means the handle no longer names an object.
    EXPECT_EQ(GetObjectType(pen), 0u);
    EXPECT_FALSE(DeleteObject(pen)) << "a stale handle is refused, not freed twice";
    EXPECT_TRUE(DeleteDC(dc));
}

TEST(GdiObjects, DeletingAContextFreesItsSelections) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
    SelectObject(dc, brush);
    EXPECT_FALSE(DeleteObject(brush));
    DeleteDC(dc);
    // Deleting the context ends its hold on the brush but does not destroy the brush, so the
    // creator still has to delete it, and now can.
    EXPECT_TRUE(DeleteObject(brush));
}

TEST(GdiObjects, StockObjectsSurviveDeletion) {
    for (int which :
         {WHITE_BRUSH, BLACK_BRUSH, NULL_BRUSH, BLACK_PEN, WHITE_PEN, NULL_PEN, SYSTEM_FONT}) {
        HGDIOBJ o = GetStockObject(which);
        ASSERT_NE(o, nullptr) << which;
        // The return value is left unchecked; what matters is that the same handle still comes
        // back and still has a type.
        DeleteObject(o);
        EXPECT_EQ(GetStockObject(which), o);
        EXPECT_NE(GetObjectType(o), 0u) << which;
    }
    LOGPEN lp{};
    GetObjectA(GetStockObject(NULL_PEN), sizeof lp, &lp);
    EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_NULL));
}

TEST(GdiObjects, BitmapSitsInOneContextAtATime) {
    HDC a = CreateCompatibleDC(nullptr);
    HDC b = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(2, 2, 1, 32, nullptr);
    HGDIOBJ oldA = SelectObject(a, bm);
    EXPECT_NE(oldA, nullptr);
    // The second context refuses the bitmap with null, and the first keeps it. Only after the old
    // bitmap returns to a does the same call on b succeed.
    EXPECT_EQ(SelectObject(b, bm), nullptr);
    EXPECT_EQ(GetCurrentObject(a, OBJ_BITMAP), bm);
    SelectObject(a, oldA);
    EXPECT_NE(SelectObject(b, bm), nullptr);
    DeleteDC(a);
    DeleteDC(b);
    // The bitmap was still selected in b when that context was deleted, and this delete shows that
    // it was released.
    EXPECT_TRUE(DeleteObject(bm));
}

TEST(GdiObjects, FreshMemoryContextHoldsOneMonochromePixel) {
    HDC dc = CreateCompatibleDC(nullptr);
    const BITMAP bm = describe(GetCurrentObject(dc, OBJ_BITMAP));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);
    // White background, black text: monochrome masks rely on these defaults, since they turn a 1
    // bit into white and a 0 bit into black when copied to a colour bitmap.
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    DeleteDC(dc);
}

TEST(GdiObjects, CompatibleBitmapFollowsTheContextsBitmap) {
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    // A fresh memory context is monochrome until a colour bitmap goes in.
    HBITMAP fromFresh = CreateCompatibleBitmap(mem, 5, 3);
    EXPECT_EQ(describe(fromFresh).bmBitsPixel, 1);
    HBITMAP colour = CreateCompatibleBitmap(screen, 5, 3);
    EXPECT_EQ(describe(colour).bmBitsPixel, 32);
    HGDIOBJ old = SelectObject(mem, colour);
    // The same context gave a monochrome bitmap above. Now that a 32-bit bitmap is selected, the
    // new one takes that depth, while its size comes from the arguments.
    HBITMAP fromColour = CreateCompatibleBitmap(mem, 7, 2);
    const BITMAP bm = describe(fromColour);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmWidth, 7);
    EXPECT_EQ(bm.bmHeight, 2);
    SelectObject(mem, old);

    HBITMAP mono = CreateBitmap(17, 3, 1, 1, nullptr);
    const BITMAP mbm = describe(mono);
    EXPECT_EQ(mbm.bmBitsPixel, 1);
    // 17 pixels need 3 bytes, and rounding up to whole words makes 4.
    EXPECT_EQ(mbm.bmWidthBytes, 4) << "monochrome rows are whole 16-bit words";
    for (HBITMAP h : {fromFresh, colour, fromColour, mono}) DeleteObject(h);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

TEST(GdiObjects, GetObjectNeverWritesPastTheBuffer) {
    HBITMAP bm = CreateBitmap(30, 20, 1, 32, nullptr);
    // With no buffer the call returns the size needed and writes nothing.
    EXPECT_EQ(GetObjectA(bm, 0, nullptr), static_cast<int>(sizeof(BITMAP)));
    unsigned char buf[40];
    memset(buf, 0xAB, sizeof buf);
    // Twelve bytes hold the first three 4-byte fields of BITMAP: type, width at offset 4 and
    // height at offset 8. The 0xAB filler from byte 12 on reveals any write past the limit.
    EXPECT_EQ(GetObjectA(bm, 12, buf), 12);
    LONG w, h;
    memcpy(&w, buf + 4, 4);
    memcpy(&h, buf + 8, 4);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 20);
    for (size_t i = 12; i < sizeof buf; ++i) ASSERT_EQ(buf[i], 0xAB) << i;
    DeleteObject(bm);
}

TEST(GdiObjects, BadHandlesAndSizesAreRefused) {
    int notAnObject = 0;
    EXPECT_EQ(SelectObject(nullptr, GetStockObject(BLACK_PEN)), nullptr);
    // The address of a local int was not handed out as a handle, so the calls must recognise that
    // and fail instead of treating the int as an object.
    EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(&notAnObject), GetStockObject(BLACK_PEN)),
              nullptr);
    EXPECT_FALSE(DeleteObject(&notAnObject));
    EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(&notAnObject)));
    EXPECT_EQ(CreateBitmap(-1, 4, 1, 32, nullptr), nullptr);
    EXPECT_EQ(CreateBitmap(4, 4, 1, 8, nullptr), nullptr);
    // At 4 bytes a pixel this asks for 2^42 bytes, and even the pixel count of 2^40 overflows 32
    // bits. A wrapped product could look like a small, valid size.
    EXPECT_EQ(CreateBitmap(1 << 20, 1 << 20, 1, 32, nullptr), nullptr);
    // A zero side gives GDI's 1x1 monochrome bitmap.
    HBITMAP empty = CreateBitmap(0, 5, 1, 32, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(describe(empty).bmWidth, 1);
}

TEST(GdiObjects, MapModeIsPixelsAndDeviceEqualsLogical) {
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SetMapMode(dc, MM_TEXT), MM_TEXT);
    // SetMapMode returns the previous mode, or 0 on failure, and a failed call leaves the mode as
    // it was.
    EXPECT_EQ(SetMapMode(dc, 2), 0) << "a mapping this layer cannot draw is refused";
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);
    POINT p{479, 292};
    // Converts the points in place, so unchanged coordinates show that device and logical units
    // coincide.
    EXPECT_TRUE(DPtoLP(dc, &p, 1));
    EXPECT_EQ(p.x, 479);
    EXPECT_EQ(p.y, 292);
    DeleteDC(dc);
}

TEST(GdiObjects, CreateBitmapTakesInitialBits) {
    // Monochrome rows are whole 16-bit words, most significant bit first, 1 for white:
    // 17 pixels take 4 bytes a row.
    const uint8_t mono[] = {0xA0, 0x00, 0x80, 0x00,   // row 0: pixels 0, 2 and 16 white
                            0x01, 0xFF, 0x00, 0x00};  // row 1: pixels 7 to 15 white
    // The bits read from the top of each byte: 0xA0 is 1010 0000, which sets pixels 0 and 2, and
    // the 0x80 in the third byte sets pixel 16. In row 1 the lowest bit of 0x01 is pixel 7 and
    // 0xFF fills pixels 8 to 15.
    HBITMAP m = CreateBitmap(17, 2, 1, 1, mono);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, m);
    std::string rows[2];
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 17; ++x)
            rows[y] += GetPixel(dc, x, y) == RGB(255, 255, 255) ? '#' : '.';
    EXPECT_EQ(rows[0], "#.#.............#");
    EXPECT_EQ(rows[1], ".......#########.");
    // Colour: 32-bit little-endian words 0x00RRGGBB, rows packed.
    const uint32_t colour[] = {0x00112233, 0x00445566, 0x00778899, 0x00AABBCC};
    HBITMAP c = CreateBitmap(2, 2, 1, 32, colour);
    // Selecting the colour bitmap pushes the monochrome one out, so both are free for deletion
    // once the old bitmap is back.
    SelectObject(dc, c);
    // The channel order differs between the two forms: the word 0x00112233 has red on top, while
    // RGB(0x11, 0x22, 0x33) is the COLORREF 0x00332211 with red in the low byte.
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0x11, 0x22, 0x33));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0x44, 0x55, 0x66));
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0x77, 0x88, 0x99));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0xAA, 0xBB, 0xCC));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(m);
    DeleteObject(c);
}
