/*
 * Extracts the target path from the bytes of a shortcut file. A bounds-checked reader supplies
 * little-endian numbers and zero-terminated strings, while parse moves one cursor from the fixed
 * header over the optional item list to the link-info block. Offsets inside that block count from
 * its own start, so each is tested against the block's header and size before use. The result is
 * cleared first and hasPath is set last, so after a false return the path text may be partly
 * filled but hasPath stays false.
 */
#include "ShellLinkData.h"

#include <cstdint>
#include <cstring>

#include "CodePage.h"

namespace {
constexpr uint32_t headerSize = 0x4C;
constexpr unsigned char linkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                         0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr uint32_t hasLinkTargetIdList = 0x1;
constexpr uint32_t hasLinkInfo = 0x2;
constexpr uint32_t volumeIdAndLocalBasePath = 0x1;
constexpr uint32_t linkInfoMinHeader = 0x1C;
constexpr uint32_t linkInfoUnicodeHeader = 0x24;
constexpr uint32_t volumeIdMinSize = 0x10;

// Little-endian reads that refuse to run past the end.
class Reader {
public:
    Reader(const unsigned char* b, size_t n) : bytes_(b), size_(n) {}
    bool u16(size_t at, uint32_t* v) const {
        // Subtracting only once at <= size_ is known keeps the unsigned difference from wrapping;
        // a test on at + 2 could overflow for a huge offset.
        if (at > size_ || size_ - at < 2) return false;
        *v = bytes_[at] | (bytes_[at + 1] << 8);
        return true;
    }
    bool u32(size_t at, uint32_t* v) const {
        if (at > size_ || size_ - at < 4) return false;
        *v = static_cast<uint32_t>(bytes_[at]) | (static_cast<uint32_t>(bytes_[at + 1]) << 8) |
             (static_cast<uint32_t>(bytes_[at + 2]) << 16) |
             (static_cast<uint32_t>(bytes_[at + 3]) << 24);
        return true;
    }
    // A zero-terminated 8-bit string that starts at `at` and ends before `end`.
    bool ansi(size_t at, size_t end, std::string* out) const {
        // Without a terminator before both limits the call fails and out keeps its old value.
        for (size_t i = at; i < end && i < size_; ++i) {
            if (bytes_[i] == 0) {
                out->assign(reinterpret_cast<const char*>(bytes_ + at), i - at);
                return true;
            }
        }
        return false;
    }
    bool wide(size_t at, size_t end, std::u16string* out) const {
        out->clear();
        // Testing i + 1 keeps both bytes of a unit in range, so an odd last byte is not read.
        for (size_t i = at; i + 1 < end && i + 1 < size_; i += 2) {
            const char16_t u = static_cast<char16_t>(bytes_[i] | (bytes_[i + 1] << 8));
            if (u == 0) return true;
            *out += u;
        }
        return false;
    }

private:
    const unsigned char* bytes_;
    size_t size_;
};
}  // namespace

bool ShellLinkData::parse(const unsigned char* bytes, size_t size, ShellLinkData* out) {
    *out = ShellLinkData{};
    if (!bytes) return false;
    const Reader r(bytes, size);
    uint32_t declaredHeader = 0, flags = 0;
    // The size test must come before memcmp, which reads bytes 4 to 19.
    if (!r.u32(0, &declaredHeader) || declaredHeader != headerSize || size < headerSize ||
        std::memcmp(bytes + 4, linkClsid, sizeof linkClsid) != 0 || !r.u32(0x14, &flags))
        return false;

    size_t at = headerSize;
    if (flags & hasLinkTargetIdList) {
        uint32_t listSize = 0;
        // The u16 read has proved two bytes exist at the cursor, so size - at - 2 cannot wrap. A
        // listSize of 0x20 moves the cursor from 0x4C to 0x6E.
        if (!r.u16(at, &listSize) || size - at - 2 < listSize) return false;
        at += 2 + listSize;
    }
    if (!(flags & hasLinkInfo)) return true;  // a valid shortcut without a file-system target

    uint32_t infoSize = 0, infoHeader = 0, infoFlags = 0, volumeOffset = 0, baseOffset = 0,
             suffixOffset = 0;
    // The furthest field read here ends at byte 28, exactly the minimum header of 0x1C.
    if (!r.u32(at, &infoSize) || infoSize < linkInfoMinHeader || size - at < infoSize ||
        !r.u32(at + 4, &infoHeader) || infoHeader < linkInfoMinHeader || infoHeader > infoSize ||
        !r.u32(at + 8, &infoFlags) || !r.u32(at + 12, &volumeOffset) ||
        !r.u32(at + 16, &baseOffset) || !r.u32(at + 24, &suffixOffset))
        return false;
    const size_t infoEnd = at + infoSize;
    if (!(infoFlags & volumeIdAndLocalBasePath))
        return true;  // a network target only: nothing local to point at

    uint32_t volumeSize = 0;
    // The volume block is only validated; nothing from it reaches the result.
    if (volumeOffset < infoHeader || volumeOffset >= infoSize ||
        !r.u32(at + volumeOffset, &volumeSize) || volumeSize < volumeIdMinSize ||
        volumeSize > infoSize - volumeOffset)
        return false;
    std::string base, suffix;
    if (baseOffset < infoHeader || baseOffset >= infoSize ||
        !r.ansi(at + baseOffset, infoEnd, &base))
        return false;
    // A zero offset means there is no suffix, and the string stays empty.
    if (suffixOffset != 0 && (suffixOffset < infoHeader || suffixOffset >= infoSize ||
                              !r.ansi(at + suffixOffset, infoEnd, &suffix)))
        return false;

    // The parts join with no separator added: "C:\" and "Docs\a.txt" give "C:\Docs\a.txt".
    out->path = base + suffix;
    out->pathUtf8 = codepage::ansiToUtf8(out->path);
    // A newer header also carries the path in 16-bit units, which names any file exactly.
    uint32_t baseWideOffset = 0, suffixWideOffset = 0;
    // A header of 0x24 bytes has room for both extra offsets, at 28 and 32. If the wide base
    // offset is zero, the converted 8-bit path stays in place.
    if (infoHeader >= linkInfoUnicodeHeader && r.u32(at + 28, &baseWideOffset) &&
        r.u32(at + 32, &suffixWideOffset) && baseWideOffset != 0) {
        std::u16string baseWide, suffixWide;
        if (baseWideOffset < infoHeader || baseWideOffset >= infoSize ||
            !r.wide(at + baseWideOffset, infoEnd, &baseWide))
            return false;
        if (suffixWideOffset != 0 &&
            (suffixWideOffset < infoHeader || suffixWideOffset >= infoSize ||
             !r.wide(at + suffixWideOffset, infoEnd, &suffixWide)))
            return false;
        out->pathUtf8 = codepage::wideToUtf8(baseWide + suffixWide);
    }
    out->hasPath = !out->path.empty();
    return true;
}
