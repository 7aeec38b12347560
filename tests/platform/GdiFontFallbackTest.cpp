// Missing font files: text falls back to another face, and without any face to box glyphs,
// but always draws.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <string>

#include "tests/support/GdiTestCanvas.h"
#include "platform/Fonts.h"
#include "platform/Gdi.h"

namespace {

namespace fs = std::filesystem;

constexpr COLORREF paper = RGB(0, 0, 0);
constexpr COLORREF ink = RGB(255, 255, 255);
const char* const sansFile = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

// Draws the text in a font into a fresh canvas.
struct Drawn : GdiTestCanvas {
    // Extent and metrics are read while the font is still selected, because both describe the
    // context's current font. The old font goes back in before the delete, since a selected object
    // refuses deletion.
    Drawn(const char* face, LONG height, LONG weight, const char* text)
        : GdiTestCanvas(90, 24, paper) {
        LOGFONTA l{};
        l.lfHeight = height;
        l.lfWeight = weight;
        // The zeroed struct and the limit of LF_FACESIZE - 1 together keep the name terminated,
        // since strncpy adds no terminator when it fills its limit.
        std::strncpy(l.lfFaceName, face, LF_FACESIZE - 1);
        HFONT f = CreateFontIndirectA(&l);
        HGDIOBJ old = SelectObject(dc, f);
        SetTextColor(dc, ink);
        SetBkMode(dc, TRANSPARENT);
        RECT r{0, 0, 90, 24};
        answer = DrawTextA(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &extent);
        GetTextMetricsA(dc, &metrics);
        SelectObject(dc, old);
        DeleteObject(f);
    }
    // Loops over this canvas's size for both sides, which works because the constructor gives each
    // Drawn the same 90x24 area.
    bool sameAs(const Drawn& o) const {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y) != o.at(x, y)) return false;
        return true;
    }
    int answer = 0;
    SIZE extent{};
    TEXTMETRICA metrics{};
};

class GdiFontFallback : public testing::Test {
protected:
    // The font root outlives a single test, so it is reset here, where a failed or skipped test
    // also passes. The root string stays empty unless a test made a directory, and the check keeps
    // remove_all away from an empty path.
    void TearDown() override {
        PlatformSetFontRoot(nullptr);
        if (!root.empty()) fs::remove_all(root);
    }
    std::string root;
};

}  // namespace

TEST_F(GdiFontFallback, NoFontFilesDrawBoxes) {
    PlatformSetFontRoot("/nonexistent-font-root");
    for (const char* face : {"Arial", "Small Fonts", "Symbol"}) {
        SCOPED_TRACE(face);
        Drawn d(face, 12, FW_BOLD, "Decay 2.33 s");
        // A vertically centred DrawTextA returns the distance from the rectangle's top to the
        // text's bottom: (24 - 12) / 2 + 12 = 18, which equals (24 + 12) / 2.
        EXPECT_EQ(d.answer, (24 + 12) / 2);
        EXPECT_EQ(d.metrics.tmHeight, 12);
        EXPECT_GT(d.extent.cx, 20);
        const RECT box = d.inkBox(paper);
        EXPECT_GT(box.right - box.left, 20) << "the text shows as boxes";
    }
}

TEST_F(GdiFontFallback, MissingFacesFallBackToTheSansFace) {
    if (!fs::exists(sansFile)) GTEST_SKIP() << sansFile << " is not installed";
    // A root holding the regular sans face alone.
    root = (fs::temp_directory_path() / ("font-root-" + std::to_string(::getpid()))).string();
    // The leading slash must go, because joining an absolute path would discard the root. The copy
    // lands at root/usr/share/fonts and so on, mirroring the system layout.
    const fs::path copy = fs::path(root) / fs::path(sansFile).relative_path();
    fs::create_directories(copy.parent_path());
    fs::copy_file(sansFile, copy);

    // The reference is drawn before the root moves to the private directory. Matching pixels
    // afterwards show that the copied file was found and gives the same text.
    PlatformSetFontRoot(nullptr);
    const Drawn systemSans("Arial", 10, FW_NORMAL, "20.0 kHz");
    PlatformSetFontRoot(root.c_str());
    const Drawn sans("Arial", 10, FW_NORMAL, "20.0 kHz");
    EXPECT_TRUE(sans.sameAs(systemSans));
    EXPECT_TRUE(Drawn("Small Fonts", 10, FW_NORMAL, "20.0 kHz").sameAs(sans));
    EXPECT_TRUE(Drawn("Symbol", 10, FW_NORMAL, "20.0 kHz").sameAs(sans));
    // Bold without its file is made from the regular face, a little wider.
    const Drawn bold("Arial", 10, FW_BOLD, "20.0 kHz");
    EXPECT_FALSE(bold.sameAs(sans));
    // Equal widths pass too; the pixel comparison above is what proves that bold differs.
    EXPECT_GE(bold.extent.cx, sans.extent.cx);
}
