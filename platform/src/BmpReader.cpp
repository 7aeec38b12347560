/*
 * Decodes a BMP held in memory into a Surface whose pixels are 0xRRGGBB values. The headers are
 * boiled down to one set of width, height, depth, compression and masks, so the later steps need
 * not know which header form was used. Palette and pixel rows are then proved to lie inside the
 * buffer, and only after that is the image allocated and filled. The decode loop checks no bounds
 * itself, so each check above it has to stay ahead of it.
 */
#include "BmpReader.h"

#include <cstring>

#include "GdiConstants.h"

namespace {

constexpr size_t fileHeaderSize = 14;
constexpr uint32_t coreHeaderSize = 12;
constexpr uint32_t infoHeaderSize = 40;
constexpr uint32_t biRgb = 0;
constexpr uint32_t biBitfields = 3;

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// One channel's value scaled to 8 bits from wherever its mask puts it.
uint32_t channel(uint32_t pixel, uint32_t mask) {
    // A zero mask passes contiguous(), and the search for its lowest set bit below would never
    // end.
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const uint32_t m = mask >> shift;
    const uint32_t v = (pixel >> shift) & m;
    // Adding m / 2 rounds to nearest: a 5-bit value 16 gives (4080 + 15) / 31 = 132. The product
    // is 64-bit because a mask may span all 32 bits.
    return static_cast<uint32_t>((static_cast<uint64_t>(v) * 255 + m / 2) / m);
}

bool contiguous(uint32_t mask) {
    if (mask == 0) return true;
    while (!(mask & 1)) mask >>= 1;
    // A run of ones plus one shares no bit with it: 0111 & 1000 is 0, while 0101 & 0110 leaves
    // 0100 and fails.
    return (mask & (mask + 1)) == 0;
}

}  // namespace

bool readBmp(const void* data, size_t size, Surface& out) {
    const auto* b = static_cast<const uint8_t*>(data);
    // The extra 4 bytes cover the header size field, which is read before the full header is known
    // to fit.
    if (!b || size < fileHeaderSize + 4 || b[0] != 'B' || b[1] != 'M') return false;
    const uint64_t pixelOffset = u32(b + 10);
    const uint32_t headerSize = u32(b + fileHeaderSize);
    if (headerSize < coreHeaderSize || fileHeaderSize + static_cast<uint64_t>(headerSize) > size)
        return false;
    const uint8_t* h = b + fileHeaderSize;

    int64_t width = 0, height = 0;
    uint32_t bits = 0, compression = biRgb, paletteCount = 0;
    size_t paletteEntrySize = 4;
    // The core form has 16-bit dimensions, 3-byte palette entries and no palette count, so the
    // count stays 0 and later becomes the full palette.
    if (headerSize == coreHeaderSize) {
        width = u16(h + 4);
        height = static_cast<int16_t>(u16(h + 6));
        if (u16(h + 8) != 1) return false;
        bits = u16(h + 10);
        paletteEntrySize = 3;
    } else if (headerSize >= infoHeaderSize) {
        width = static_cast<int32_t>(u32(h + 4));
        height = static_cast<int32_t>(u32(h + 8));
        if (u16(h + 12) != 1) return false;
        bits = u16(h + 14);
        compression = u32(h + 16);
        paletteCount = u32(h + 32);
    } else {
        return false;
    }
    // Height is held in 64 bits, so negating even the lowest 32-bit value cannot overflow.
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || height <= 0 || width > gdiconst::maxBitmapSide ||
        height > gdiconst::maxBitmapSide || width * height > gdiconst::maxBitmapPixels)
        return false;

    const bool paletted = bits == 1 || bits == 4 || bits == 8;
    if (!paletted && bits != 16 && bits != 24 && bits != 32) return false;
    if (compression != biRgb && !(compression == biBitfields && (bits == 16 || bits == 32)))
        return false;

    // Channel masks: the defaults, or the three that follow an info header.
    uint32_t rMask = 0, gMask = 0, bMask = 0;
    uint64_t afterHeader = fileHeaderSize + static_cast<uint64_t>(headerSize);
    if (bits == 16) {
        rMask = 0x7C00, gMask = 0x03E0, bMask = 0x001F;
    } else if (bits == 32) {
        rMask = 0xFF0000, gMask = 0xFF00, bMask = 0xFF;
    }
    if (compression == biBitfields) {
        // Header forms beyond the info header carry the masks inside; the plain info
        // header is followed by them.
        const uint8_t* m = h + infoHeaderSize;
        // The masks start 40 bytes into the header area either way. After a plain info header they
        // push the palette and pixels 12 bytes on; headers of 41 to 51 bytes are too short to hold
        // them.
        if (headerSize == infoHeaderSize) {
            if (afterHeader + 12 > size) return false;
            afterHeader += 12;
        } else if (headerSize < infoHeaderSize + 12) {
            return false;
        }
        rMask = u32(m), gMask = u32(m + 4), bMask = u32(m + 8);
        if (!contiguous(rMask) || !contiguous(gMask) || !contiguous(bMask)) return false;
    }

    uint32_t palette[256] = {};
    if (paletted) {
        const uint32_t maxEntries = 1u << bits;
        // Zero means a full palette, 16 entries at 4 bits. The clamp also keeps the writes inside
        // the array.
        if (paletteCount == 0 || paletteCount > maxEntries) paletteCount = maxEntries;
        const uint64_t paletteBytes = static_cast<uint64_t>(paletteCount) * paletteEntrySize;
        if (afterHeader + paletteBytes > size) return false;
        for (uint32_t i = 0; i < paletteCount; ++i) {
            const uint8_t* e = b + afterHeader + i * paletteEntrySize;  // blue, green, red
            palette[i] =
                (static_cast<uint32_t>(e[2]) << 16) | (static_cast<uint32_t>(e[1]) << 8) | e[0];
        }
        // Indices past the palette read black.
    }

    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, 12
    // bytes.
    const uint64_t stride = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
    // The offset is compared with size first, as size - pixelOffset would otherwise wrap.
    if (pixelOffset < afterHeader || pixelOffset > size ||
        stride * static_cast<uint64_t>(height) > size - pixelOffset)
        return false;

    Surface img(static_cast<int>(width), static_cast<int>(height));
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* row =
            b + pixelOffset + stride * static_cast<uint64_t>(topDown ? y : height - 1 - y);
        uint32_t* dst = img.row(static_cast<int>(y));
        for (int64_t x = 0; x < width; ++x) {
            uint32_t p = 0;
            switch (bits) {
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
            case 1: p = palette[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
            case 4: p = palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF]; break;
            case 8: p = palette[row[x]]; break;
            case 24: {
                const uint8_t* e = row + x * 3;
                p = (static_cast<uint32_t>(e[2]) << 16) | (static_cast<uint32_t>(e[1]) << 8) | e[0];
                break;
            }
            case 16:
            case 32: {
                const uint32_t v = bits == 16 ? u16(row + x * 2) : u32(row + x * 4);
                p = (channel(v, rMask) << 16) | (channel(v, gMask) << 8) | channel(v, bMask);
                break;
            }
            }
            dst[x] = p;
        }
    }
    out = std::move(img);
    return true;
}
