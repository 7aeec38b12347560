// Bitmaps listed in a resource script are compiled into the program and registered under
// its module handle before main runs.
#include <gtest/gtest.h>

#include "platform/Gdi.h"
#include "platform/Module.h"

TEST(ResourceEmbedding, ScriptedBitmapsLoadUnderTheProgramsHandle) {
    // A static object has an address inside this program's own image, which is what the module
    // lookup needs.
    static const int anchor = 0;
    HINSTANCE self = PlatformModuleFromAddress(&anchor);
    // 65535 is the largest id that fits the 16 bits MAKEINTRESOURCEA can carry, so this round
    // shows that the top of the range is not cut or wrapped.
    for (WORD id : {WORD{7}, WORD{65535}}) {
        HBITMAP bm = LoadBitmapA(self, MAKEINTRESOURCEA(id));
        ASSERT_NE(bm, nullptr) << id;
        BITMAP info{};
        GetObjectA(bm, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, 3);
        EXPECT_EQ(info.bmHeight, 2);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bm);
        const COLORREF expected[2][3] = {{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)},
                                         {RGB(255, 255, 255), RGB(0, 0, 0), RGB(128, 128, 128)}};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(GetPixel(dc, x, y), expected[y][x]) << x << "," << y;
        // The bitmap has to leave the context before either is deleted.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bm);
    }
    // Id 8 lies right after a registered one, so null here shows that ids are matched exactly.
    EXPECT_EQ(LoadBitmapA(self, MAKEINTRESOURCEA(8)), nullptr);
}
