// The file drop list of a CF_HDROP block.
#include <cstring>
#include <string>
#include <vector>

#include "CodePage.h"
#include "platform/Kernel.h"
#include "platform/Shell.h"

namespace {
// The names of a drop list, in the ANSI code page; false when the block is unknown or the
// list is malformed (its offset or its names run past the block).
bool readDropList(HDROP drop, std::vector<std::string>* names) {
    HGLOBAL block = reinterpret_cast<HGLOBAL>(drop);
    const size_t size = GlobalSize(block);
    const auto* bytes = static_cast<const unsigned char*>(GlobalLock(block));
    if (!bytes) return false;
    bool ok = size >= sizeof(DROPFILES);
    DROPFILES head{};
    if (ok) {
        std::memcpy(&head, bytes, sizeof head);
        ok = head.pFiles >= sizeof(DROPFILES) && head.pFiles <= size;
    }
    size_t at = ok ? head.pFiles : size;
    while (ok) {
        if (head.fWide) {
            std::u16string name;
            for (;; at += 2) {
                if (at + 2 > size) {
                    ok = false;
                    break;
                }
                const char16_t u = static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
                if (!u) break;
                name += u;
            }
            at += 2;
            if (!ok || name.empty()) break;
            names->push_back(codepage::wideToAnsi(name));
        } else {
            const void* end = at < size ? std::memchr(bytes + at, 0, size - at) : nullptr;
            if (!end) {
                ok = false;
                break;
            }
            const size_t length = static_cast<const unsigned char*>(end) - (bytes + at);
            if (length == 0) break;
            names->emplace_back(reinterpret_cast<const char*>(bytes + at), length);
            at += length + 1;
        }
    }
    GlobalUnlock(block);
    return ok;
}
}  // namespace

// Any thread; reads the block under the global memory lock.
PLATFORM_API UINT WINAPI DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT bufferChars) {
    std::vector<std::string> names;
    if (!readDropList(drop, &names)) return 0;
    if (index == 0xFFFFFFFFu) return static_cast<UINT>(names.size());
    if (index >= names.size()) return 0;
    const std::string& name = names[index];
    if (!buffer) return static_cast<UINT>(name.size());
    if (bufferChars == 0) return 0;
    const size_t n = std::min<size_t>(name.size(), bufferChars - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

// Any thread. Frees the drop list block.
PLATFORM_API void WINAPI DragFinish(HDROP drop) { GlobalFree(reinterpret_cast<HGLOBAL>(drop)); }
