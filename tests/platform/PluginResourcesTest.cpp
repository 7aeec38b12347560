// The plug-in module carries the panel's eight bitmaps and registers them under its own
// handle as it loads.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "platform/Gdi.h"
#include "platform/Module.h"

// Loads the built plug-in as a host would, finds its module handle from the address of an exported
// symbol, and loads each panel bitmap by resource number through that handle. Each bitmap is
// selected into one memory device context so that its size and pixels can be checked against the
// table. Without a plug-in path at build time the test is skipped.
TEST(PluginResources, PanelBitmapsLoadFromThePluginModule) {
#ifndef LRM_PLUGIN_PATH
    GTEST_SKIP() << "the plug-in is not part of this build";
#else
    // RTLD_NOW resolves all symbols here, so a missing one fails at this line with a message from
    // dlerror.
    void* plugin = dlopen(LRM_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << dlerror();
    HINSTANCE module = PlatformModuleFromAddress(dlsym(plugin, "main"));
    ASSERT_NE(module, nullptr);
    struct Case {
        WORD id;
        LONG width, height;
        bool handle;   // fader handles hold no pure white: they are drawn keyed
        bool twoTone;  // black and white only
    };
    const Case cases[] = {
        {102, 479, 292, false, false}, {105, 36, 185, false, false}, {107, 36, 14, false, false},
        {108, 32, 36, false, false},   {109, 22, 30, true, false},   {110, 22, 30, true, false},
        {111, 22, 30, true, false},    {112, 479, 292, false, true},
    };
    HDC dc = CreateCompatibleDC(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        HBITMAP bm = LoadBitmapA(module, MAKEINTRESOURCEA(c.id));
        ASSERT_NE(bm, nullptr);
        BITMAP info{};
        GetObjectA(bm, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, c.width);
        EXPECT_EQ(info.bmHeight, c.height);
        // The displaced bitmap is kept because bm can be deleted only after it is out of the
        // device context.
        HGDIOBJ old = SelectObject(dc, bm);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const COLORREF p = GetPixel(dc, x, y);
                if (c.handle) {
                    ASSERT_NE(p, RGB(255, 255, 255)) << x << "," << y;
                }
                if (c.twoTone) {
                    ASSERT_TRUE(p == RGB(0, 0, 0) || p == RGB(255, 255, 255)) << x << "," << y;
                }
            }
        SelectObject(dc, old);
        DeleteObject(bm);
    }
    DeleteDC(dc);
    // Comes last, after the bitmaps and the device context are released, because module refers to
    // the loaded plug-in.
    dlclose(plugin);
#endif
}
