// Drawing a bitmap with one colour see-through by the classic mask sequence of block
// transfers: it must rest only on GDI's colour/monochrome conversion rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "tests/support/GdiTestCanvas.h"
#include "platform/Gdi.h"
#include "tests/support/TestSeed.h"

namespace {

constexpr COLORREF key = RGB(255, 255, 255);

// Builds the mask: 1 exactly where the bitmap shows the key colour.
HBITMAP buildMask(HDC canvas, HBITMAP bitmap, int w, int h) {
    // Copying colour to monochrome gives 1 where a source pixel equals the source context's
    // background colour and 0 elsewhere, so the blit itself does the comparison. The caller must
    // delete the returned mask.
    HDC src = CreateCompatibleDC(canvas);
    HGDIOBJ oldSrc = SelectObject(src, bitmap);
    HDC maskDc = CreateCompatibleDC(canvas);
    HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    SetMapMode(src, GetMapMode(canvas));
    // With white as background, a white pixel becomes 1 while the near-key RGB(254, 255, 255)
    // becomes 0; the match is exact.
    const COLORREF oldBk = SetBkColor(src, key);
    BitBlt(maskDc, 0, 0, w, h, src, 0, 0, SRCCOPY);
    SetBkColor(src, oldBk);
    // Both bitmaps leave their contexts here, so the caller can select them again: a bitmap sits
    // in one context at a time.
    SelectObject(maskDc, oldMask);
    SelectObject(src, oldSrc);
    DeleteDC(maskDc);
    DeleteDC(src);
    return mask;
}

// Draws the bitmap's area at offset o into rectangle r of the canvas, key pixels see-through.
void blitKeyed(HDC canvas, HBITMAP bitmap, HBITMAP mask, RECT r, POINT o) {
    // The caller's bitmap is selected directly and altered during the sequence, then restored from
    // a saved copy. Neither it nor the mask may be selected in another context at the time of the
    // call.
    BITMAP bm{};
    GetObjectA(bitmap, sizeof bm, &bm);
    POINT size{bm.bmWidth, bm.bmHeight};
    HDC src = CreateCompatibleDC(canvas);
    HGDIOBJ oldSrc = SelectObject(src, bitmap);
    // The size comes in device units while the blits below take logical ones; under MM_TEXT the
    // two are equal.
    DPtoLP(src, &size, 1);
    const int w = size.x, h = size.y;
    HDC inv = CreateCompatibleDC(canvas), maskDc = CreateCompatibleDC(canvas);
    HDC back = CreateCompatibleDC(canvas), save = CreateCompatibleDC(canvas);
    HBITMAP invBm = CreateBitmap(w, h, 1, 1, nullptr);
    // Made compatible with the canvas, not with the new contexts: those still hold a monochrome
    // pixel and would yield monochrome bitmaps that lose the colours.
    HBITMAP backBm = CreateCompatibleBitmap(canvas, w, h);
    HBITMAP saveBm = CreateCompatibleBitmap(canvas, w, h);
    HGDIOBJ oldInv = SelectObject(inv, invBm), oldMask = SelectObject(maskDc, mask);
    HGDIOBJ oldBack = SelectObject(back, backBm), oldSave = SelectObject(save, saveBm);

    // This copy must come before the AND into src below, which destroys the key pixels.
    BitBlt(save, 0, 0, w, h, src, 0, 0, SRCCOPY);
    // The inverted mask holds 1 where the bitmap is to show and 0 at key pixels.
    BitBlt(inv, 0, 0, w, h, maskDc, 0, 0, NOTSRCCOPY);
    // Shifting by the offset lines up the canvas with the whole bitmap. With r at (9, 6) and o at
    // (4, 3), the copy starts at (5, 3), so bitmap pixel (4, 3) meets canvas pixel (9, 6).
    BitBlt(back, 0, 0, w, h, canvas, r.left - o.x, r.top - o.y, SRCCOPY);
    // Mask bits expand through the colours of the destination context, by default 1 to white and 0
    // to black. The AND therefore keeps the canvas under key pixels and blackens the rest.
    BitBlt(back, 0, 0, w, h, maskDc, 0, 0, SRCAND);
    // The opposite cut: key pixels of the bitmap turn black and the others keep their colour.
    BitBlt(src, 0, 0, w, h, inv, 0, 0, SRCAND);
    // At each pixel one of the two sides is now black, so the OR joins them without mixing
    // colours.
    BitBlt(back, 0, 0, w, h, src, 0, 0, SRCPAINT);
    // The result is assembled off screen, and just the part that falls in r reaches the canvas.
    BitBlt(canvas, r.left, r.top, r.right - r.left, r.bottom - r.top, back, o.x, o.y, SRCCOPY);
    BitBlt(src, 0, 0, w, h, save, 0, 0, SRCCOPY);

    SelectObject(inv, oldInv);
    SelectObject(maskDc, oldMask);
    SelectObject(back, oldBack);
    SelectObject(save, oldSave);
    SelectObject(src, oldSrc);
    // The deletes succeed only because the bitmaps were deselected above, and the expectation
    // checks exactly that.
    for (HBITMAP b : {invBm, backBm, saveBm}) EXPECT_TRUE(DeleteObject(b));
    for (HDC d : {src, inv, maskDc, back, save}) DeleteDC(d);
}

}  // namespace

TEST(GdiKeyedBlit, KeyPixelsLeaveTheDestinationUnchanged) {
    const uint32_t seed = testSeed(1217);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    const int w = 23, h = 17;

    // The bitmap mixes the key, near-keys, black and random colours.
    const COLORREF specials[] = {key, key, RGB(254, 255, 255), RGB(255, 255, 254), RGB(0, 0, 0)};
    GdiTestCanvas picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Values 0 to 4 choose a special colour and 5 to 7 a random one, so about two pixels
            // in eight carry the key.
            const unsigned pick = rng() % 8;
            SetPixel(picture.dc, x, y,
                     pick < 5 ? specials[pick] : RGB(rng() % 256, rng() % 256, rng() % 256));
        }
    HBITMAP bitmap = picture.bitmap;
    SelectObject(picture.dc, picture.previous);  // the bitmap goes into the drawing's contexts

    GdiTestCanvas canvas(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            SetPixel(canvas.dc, x, y, RGB(rng() % 256, rng() % 256, rng() % 256));
    // Snapshot canvas and bitmap before drawing.
    std::vector<COLORREF> before(40 * 30), pix(w * h);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) before[y * 40 + x] = canvas.at(x, y);
    HDC probe = CreateCompatibleDC(nullptr);
    HGDIOBJ oldProbe = SelectObject(probe, bitmap);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pix[y * w + x] = GetPixel(probe, x, y);
    // The bitmap has to leave the probe before buildMask and blitKeyed can select it.
    SelectObject(probe, oldProbe);

    HBITMAP mask = buildMask(canvas.dc, bitmap, w, h);
    // The 15x12 window at offset (4, 3) covers bitmap columns 4 to 18 and rows 3 to 14, inside its
    // 23x17 pixels.
    const RECT r{9, 6, 9 + 15, 6 + 12};
    const POINT o{4, 3};
    blitKeyed(canvas.dc, bitmap, mask, r, o);
    blitKeyed(canvas.dc, bitmap, mask, r, o);  // twice: the bitmap must come back intact

    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            COLORREF expected = before[y * 40 + x];
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
                // Canvas (9, 6) maps to bitmap pixel (4, 3), which is index 3 * 23 + 4 = 73.
                const COLORREF p = pix[(y - r.top + o.y) * w + (x - r.left + o.x)];
                if (p != key) expected = p;
            }
            ASSERT_EQ(canvas.at(x, y), expected) << x << "," << y;
        }
    SelectObject(probe, bitmap);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(GetPixel(probe, x, y), pix[y * w + x])
                << "bitmap changed at " << x << "," << y;
    SelectObject(probe, oldProbe);
    DeleteDC(probe);
    DeleteObject(mask);
}

TEST(GdiKeyedBlit, AllKeyBitmapDrawsNothing) {
    GdiTestCanvas picture(6, 6, key);
    HBITMAP bitmap = picture.bitmap;
    SelectObject(picture.dc, picture.previous);
    GdiTestCanvas canvas(10, 10, RGB(12, 34, 56));
    HBITMAP mask = buildMask(canvas.dc, bitmap, 6, 6);
    blitKeyed(canvas.dc, bitmap, mask, RECT{2, 2, 8, 8}, POINT{0, 0});
    // An ink box with right edge 0 is the empty box: no canvas pixel differs from the background.
    EXPECT_EQ(canvas.inkBox(RGB(12, 34, 56)).right, 0);
    DeleteObject(mask);
}
