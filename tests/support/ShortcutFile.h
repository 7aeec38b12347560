// Shortcut files written in the documented layout, for the tests that read them: the shell
// link object's own tests and the drop target's.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace linkfile {

using Bytes = std::vector<unsigned char>;

inline void put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}
inline void put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}
inline uint32_t get32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

struct LinkFields {
    bool idList = true;
    bool linkInfo = true;
    std::string basePath;  // ANSI bytes
    std::string suffix;
};

// Offsets of the pieces, for the tests that break them.
constexpr size_t headerSize = 0x4C;
constexpr size_t idListBytes = 20;
constexpr size_t linkInfoAt = headerSize + 2 + idListBytes;  // with an item list
constexpr size_t volumeIdSize = 0x11;

inline Bytes makeLink(const LinkFields& s) {
    Bytes b(headerSize, 0);
    put32(b, 0, headerSize);
    const unsigned char clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    std::copy(std::begin(clsid), std::end(clsid), b.begin() + 4);
    put32(b, 0x14, (s.idList ? 0x1u : 0u) | (s.linkInfo ? 0x2u : 0u));
    put32(b, 0x3C, 1);  // shown normally
    if (s.idList) {
        b.resize(b.size() + 2 + idListBytes, 0x5A);
        put16(b, headerSize, idListBytes);
        put16(b, headerSize + 2 + idListBytes - 2, 0);  // the list's own terminator
    }
    if (s.linkInfo) {
        const size_t at = b.size();
        const size_t base = 0x1C + volumeIdSize;
        const size_t suffix = base + s.basePath.size() + 1;
        const size_t size = suffix + s.suffix.size() + 1;
        b.resize(at + size, 0);
        put32(b, at, static_cast<uint32_t>(size));
        put32(b, at + 4, 0x1C);
        put32(b, at + 8, 0x1);  // volume identifier and local base path
        put32(b, at + 12, 0x1C);
        put32(b, at + 16, static_cast<uint32_t>(base));
        put32(b, at + 20, 0);
        put32(b, at + 24, static_cast<uint32_t>(suffix));
        put32(b, at + 0x1C, volumeIdSize);
        put32(b, at + 0x1C + 4, 3);  // fixed drive
        put32(b, at + 0x1C + 12, 0x10);
        std::copy(s.basePath.begin(), s.basePath.end(), b.begin() + at + base);
        std::copy(s.suffix.begin(), s.suffix.end(), b.begin() + at + suffix);
    }
    b.resize(b.size() + 4, 0);  // an empty extra-data block ends the file
    return b;
}

// A shortcut whose link information names targetPath as its local base path.
inline Bytes shortcutBytes(const std::string& targetPath) {
    return makeLink(LinkFields{false, true, targetPath, ""});
}

}  // namespace linkfile
