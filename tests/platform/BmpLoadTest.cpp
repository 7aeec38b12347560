// BMP files into bitmaps, and bitmap resources of a module.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "platform/Gdi.h"
#include "platform/Module.h"
#include "tests/support/TestSeed.h"

namespace {

void put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    v[at] = x & 0xFF;
    v[at + 1] = (x >> 8) & 0xFF;
}
void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = (x >> (8 * i)) & 0xFF;
}

// The test image: pixel (x, y) has colour index (x + 2y) mod colours; colour i of the
// palette is RGB(i*17 mod 256, 255 - i, i*5 mod 256).
COLORREF paletteColour(int i) { return RGB((i * 17) % 256, 255 - i, (i * 5) % 256); }
int indexAt(int x, int y, int colours) { return (x + 2 * y) % colours; }

// A BMP file of the test image at the given depth (palette depths use the palette; direct
// depths store the palette colour directly). coreHeader: the 12-byte header form.
std::vector<uint8_t> makeBmp(int bits, int w, int h, bool topDown, bool coreHeader = false,
                             uint32_t compression = 0) {
    const int colours = bits <= 8 ? (1 << bits) : 256;
    const size_t headerSize = coreHeader ? 12 : 40;
    const size_t entry = coreHeader ? 3 : 4;
    const size_t paletteBytes = bits <= 8 ? colours * entry : 0;
    const size_t masks = compression == 3 ? 12 : 0;
    const size_t stride = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
    const size_t offset = 14 + headerSize + masks + paletteBytes;
    std::vector<uint8_t> f(offset + stride * h, 0);
    f[0] = 'B';
    f[1] = 'M';
    put32(f, 2, static_cast<uint32_t>(f.size()));
    put32(f, 10, static_cast<uint32_t>(offset));
    put32(f, 14, static_cast<uint32_t>(headerSize));
    if (coreHeader) {
        put16(f, 18, w);
        put16(f, 20, h);
        put16(f, 22, 1);
        put16(f, 24, bits);
    } else {
        put32(f, 18, w);
        put32(f, 22, topDown ? -h : h);
        put16(f, 26, 1);
        put16(f, 28, bits);
        put32(f, 30, compression);
        if (compression == 3) {  // masks for 0x00RRGGBB in 32 bits, or 5-6-5 in 16
            put32(f, 54, bits == 32 ? 0xFF0000 : 0xF800);
            put32(f, 58, bits == 32 ? 0x00FF00 : 0x07E0);
            put32(f, 62, bits == 32 ? 0x0000FF : 0x001F);
        }
    }
    for (int i = 0; bits <= 8 && i < colours; ++i) {
        const size_t at = 14 + headerSize + i * entry;
        const COLORREF c = paletteColour(i);
        f[at] = GetBValue(c);
        f[at + 1] = GetGValue(c);
        f[at + 2] = GetRValue(c);
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* row = f.data() + offset + stride * (topDown ? y : h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const int i = indexAt(x, y, colours);
            const COLORREF c = paletteColour(i);
            switch (bits) {
            case 1: row[x / 8] |= i << (7 - x % 8); break;
            case 4: row[x / 2] |= i << (x % 2 ? 0 : 4); break;
            case 8: row[x] = i; break;
            case 16: {  // 5-5-5, or 5-6-5 with masks; only exactly representable colours
                const uint16_t v = compression == 3
                                       ? ((GetRValue(c) >> 3) << 11) | ((GetGValue(c) >> 2) << 5) |
                                             (GetBValue(c) >> 3)
                                       : ((GetRValue(c) >> 3) << 10) | ((GetGValue(c) >> 3) << 5) |
                                             (GetBValue(c) >> 3);
                row[x * 2] = v & 0xFF;
                row[x * 2 + 1] = v >> 8;
                break;
            }
            case 24:
            case 32:
                row[x * (bits / 8)] = GetBValue(c);
                row[x * (bits / 8) + 1] = GetGValue(c);
                row[x * (bits / 8) + 2] = GetRValue(c);
                break;
            }
        }
    }
    return f;
}

// The colour a 16-bit file can hold for c, as the reader widens it back to 8 bits.
COLORREF through16(COLORREF c, bool rgb565) {
    auto widen = [](int v, int bits) {
        const int m = (1 << bits) - 1;
        return ((v >> (8 - bits)) * 255 + m / 2) / m;
    };
    return RGB(widen(GetRValue(c), 5), widen(GetGValue(c), rgb565 ? 6 : 5), widen(GetBValue(c), 5));
}

// Reads the bitmap's pixels back and compares them with the test image.
void expectTestImage(HBITMAP bm, int bits, int w, int h, bool rgb565 = false) {
    ASSERT_NE(bm, nullptr);
    BITMAP info{};
    GetObjectA(bm, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, w);
    EXPECT_EQ(info.bmHeight, h);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    const int colours = bits <= 8 ? (1 << bits) : 256;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            COLORREF expected = paletteColour(indexAt(x, y, colours));
            if (bits == 16) expected = through16(expected, rgb565);
            ASSERT_EQ(GetPixel(dc, x, y), expected) << x << "," << y;
        }
    SelectObject(dc, old);
    DeleteDC(dc);
}

}  // namespace

TEST(BmpLoad, EveryDepthAndRowOrder) {
    struct Case {
        int bits;
        bool topDown;
        bool core;
        uint32_t compression;
    };
    const Case cases[] = {
        {1, false, false, 0},  {1, true, false, 0},  {4, false, false, 0},  {4, true, false, 0},
        {8, false, false, 0},  {8, true, false, 0},  {16, false, false, 0}, {16, true, false, 3},
        {24, false, false, 0}, {24, true, false, 0}, {32, false, false, 0}, {32, true, false, 3},
        {8, false, true, 0},   {24, false, true, 0},
    };
    // Odd sizes so that every row carries padding and partial bytes.
    const int w = 13, h = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, top-down " << c.topDown << ", core "
                                        << c.core << ", compression " << c.compression);
        const std::vector<uint8_t> f = makeBmp(c.bits, w, h, c.topDown, c.core, c.compression);
        HBITMAP bm = PlatformCreateBitmapFromBmp(f.data(), f.size());
        expectTestImage(bm, c.bits, w, h, c.compression == 3);
        DeleteObject(bm);
    }
}

TEST(BmpLoad, BadFilesAreRefused) {
    const std::vector<uint8_t> good = makeBmp(8, 5, 4, false);
    ASSERT_NE(PlatformCreateBitmapFromBmp(good.data(), good.size()), nullptr);
    // Every truncation fails.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(
            good.begin(), good.begin() + n);  // own buffer: reads past n show up in sanitizers
        ASSERT_EQ(PlatformCreateBitmapFromBmp(cut.data(), cut.size()), nullptr) << n << " bytes";
    }
    struct Case {
        const char* what;
        size_t at;
        int bytes;
        uint32_t value;
    };
    const Case cases[] = {
        {"magic", 0, 2, 0x4142},
        {"header size too small", 14, 4, 20},
        {"header size past the end", 14, 4, 0x7FFFFFFF},
        {"zero width", 18, 4, 0},
        {"negative width", 18, 4, 0xFFFFFFFB},
        {"zero height", 22, 4, 0},
        {"huge", 18, 4, 0x40000000},
        {"most negative height", 22, 4, 0x80000000},
        {"two planes", 26, 2, 2},
        {"seven bits", 28, 2, 7},
        {"run-length compressed", 30, 4, 1},
        {"pixels offset past the end", 10, 4, 0xFFFFFFF0},
        {"pixels offset inside the header", 10, 4, 20},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> f = good;
        if (c.bytes == 2)
            put16(f, c.at, c.value);
        else
            put32(f, c.at, c.value);
        EXPECT_EQ(PlatformCreateBitmapFromBmp(f.data(), f.size()), nullptr) << c.what;
    }
    EXPECT_EQ(PlatformCreateBitmapFromBmp(nullptr, 100), nullptr);
}

TEST(BmpLoad, PaletteLimitsAreSafe) {
    // A palette count larger than the depth allows is capped; an index past a short palette
    // reads black.
    std::vector<uint8_t> f = makeBmp(8, 4, 2, false);
    put32(f, 46, 0xFFFFFFFF);
    HBITMAP capped = PlatformCreateBitmapFromBmp(f.data(), f.size());
    EXPECT_NE(capped, nullptr);
    DeleteObject(capped);
    put32(f, 46, 2);
    HBITMAP shortPalette = PlatformCreateBitmapFromBmp(f.data(), f.size());
    ASSERT_NE(shortPalette, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, shortPalette);
    EXPECT_EQ(GetPixel(dc, 1, 0), paletteColour(1));
    EXPECT_EQ(GetPixel(dc, 2, 0), RGB(0, 0, 0));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(shortPalette);
}

// A damaged file gives either no bitmap or one whose pixels the file really holds: never a
// size the bytes cannot back, never a bitmap from a file cut short of the pixels its intact
// headers promise, and never a refusal when only palette colours were hit.
TEST(BmpLoad, CorruptedFilesGiveNullOrABitmapTheBytesHold) {
    const uint32_t seed = testSeed(4242);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    const std::vector<uint8_t> good = makeBmp(4, 9, 6, false);
    // 14-byte file header, 40-byte info header, then the 16 palette entries.
    const size_t paletteStart = 14 + 40;
    // The smallest file any header form fits in: file header and the 12-byte core header.
    const size_t smallestHeaders = 14 + 12;
    int loaded = 0, refused = 0;
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> f = good;
        bool onlyPalette = true;
        for (int k = 0; k < 1 + static_cast<int>(rng() % 4); ++k) {
            const size_t at = rng() % 70;
            f[at] = static_cast<uint8_t>(rng());
            onlyPalette = onlyPalette && at >= paletteStart;
        }
        const bool cut = rng() % 2 == 0;
        if (cut) f.resize(rng() % f.size());
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << f.size() << " bytes");
        HBITMAP bm = PlatformCreateBitmapFromBmp(f.data(), f.size());
        if (f.size() < smallestHeaders) {
            EXPECT_EQ(bm, nullptr);
        }
        // With the headers intact the file must hold all it promises, and then it loads.
        if (onlyPalette) {
            EXPECT_EQ(bm != nullptr, !cut);
        }
        if (bm == nullptr) {
            ++refused;
            continue;
        }
        ++loaded;
        BITMAP info{};
        ASSERT_EQ(GetObjectA(bm, sizeof info, &info), static_cast<int>(sizeof info));
        EXPECT_GT(info.bmWidth, 0);
        EXPECT_GT(info.bmHeight, 0);
        // Every pixel takes at least one bit of the file beyond its headers.
        EXPECT_LE(static_cast<uint64_t>(info.bmWidth) * static_cast<uint64_t>(info.bmHeight),
                  8 * (f.size() - smallestHeaders));
        if (onlyPalette && !cut) {
            EXPECT_EQ(info.bmWidth, 9);
            EXPECT_EQ(info.bmHeight, 6);
        }
        // The bitmap is whole: its far corner reads like any other pixel.
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bm);
        EXPECT_NE(GetPixel(dc, info.bmWidth - 1, info.bmHeight - 1), CLR_INVALID);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bm);
    }
    // Both answers occur, so the rounds reach past the header checks.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

TEST(BitmapResources, ModuleHandles) {
    static const int anchor = 0;
    HINSTANCE self = PlatformModuleFromAddress(&anchor);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(PlatformModuleFromAddress(&anchor + 1), self);
    EXPECT_EQ(PlatformModuleFromAddress(nullptr), nullptr);
    EXPECT_NE(PlatformModuleFromAddress(reinterpret_cast<const void*>(&LoadBitmapA)), self)
        << "the platform library is a module of its own";
}

TEST(BitmapResources, LoadByNumberFromTheRegisteringModule) {
    // Stand-in module handles, so that the program's own embedded resources stay untouched.
    static const char moduleA = 0, moduleB = 0;
    HINSTANCE a = reinterpret_cast<HINSTANCE>(const_cast<char*>(&moduleA));
    HINSTANCE b = reinterpret_cast<HINSTANCE>(const_cast<char*>(&moduleB));

    const std::vector<uint8_t> f = makeBmp(24, 6, 3, false);
    ASSERT_TRUE(PlatformRegisterBitmapResource(a, 107, f.data(), f.size()));
    HBITMAP bm = LoadBitmapA(a, MAKEINTRESOURCEA(107));
    expectTestImage(bm, 24, 6, 3);
    // Each load gives a bitmap of its own.
    HBITMAP again = LoadBitmapA(a, MAKEINTRESOURCEA(107));
    EXPECT_NE(again, bm);
    DeleteObject(bm);
    DeleteObject(again);

    EXPECT_EQ(LoadBitmapA(a, MAKEINTRESOURCEA(108)), nullptr);
    EXPECT_EQ(LoadBitmapA(b, MAKEINTRESOURCEA(107)), nullptr) << "resources belong to one module";
    EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(107)), nullptr);
    EXPECT_EQ(LoadBitmapA(a, "named"), nullptr);
    const std::vector<uint8_t> junk(40, 7);
    EXPECT_TRUE(PlatformRegisterBitmapResource(a, 109, junk.data(), junk.size()));
    EXPECT_EQ(LoadBitmapA(a, MAKEINTRESOURCEA(109)), nullptr);
    EXPECT_FALSE(PlatformRegisterBitmapResource(nullptr, 1, f.data(), f.size()));
    EXPECT_FALSE(PlatformRegisterBitmapResource(a, 1, nullptr, 5));

    PlatformUnregisterModuleResources(a);
    EXPECT_EQ(LoadBitmapA(a, MAKEINTRESOURCEA(107)), nullptr);
}
