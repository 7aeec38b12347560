// The file drop list of a CF_HDROP block.
#include <cstring>
#include <string>

#include "CodePage.h"
#include "platform/Kernel.h"
#include "platform/Shell.h"

namespace {
// Walks a drop list: how many names it holds, and the name at `wanted` (in the ANSI code page)
// when there is one; false when the block is unknown or the list is malformed (its offset or
// its names run past the block). Only the wanted name is converted, so asking for every name
// of a long list one at a time stays cheap.
bool readDropList(HDROP drop, size_t wanted, size_t* count, std::string* name) {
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
    *count = 0;
    while (ok) {
        const size_t start = at;
        if (head.fWide) {
            for (;; at += 2) {
                if (at + 2 > size) {
                    ok = false;
                    break;
                }
                if (bytes[at] == 0 && bytes[at + 1] == 0) break;
            }
            if (!ok || at == start) break;
            if (*count == wanted) {
                std::u16string wide;
                for (size_t i = start; i < at; i += 2)
                    wide += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
                *name = codepage::wideToAnsi(wide);
            }
            at += 2;
        } else {
            const void* end = at < size ? std::memchr(bytes + at, 0, size - at) : nullptr;
            if (!end) {
                ok = false;
                break;
            }
            const size_t length = static_cast<const unsigned char*>(end) - (bytes + at);
            if (length == 0) break;
            if (*count == wanted) name->assign(reinterpret_cast<const char*>(bytes + at), length);
            at += length + 1;
        }
        ++*count;
    }
    GlobalUnlock(block);
    return ok;
}
}  // namespace

// [any; takes its own lock] Reads the block.
PLATFORM_API UINT WINAPI DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT bufferChars) {
    size_t count = 0;
    std::string name;
    if (!readDropList(drop, index, &count, &name)) return 0;
    if (index == 0xFFFFFFFFu) return static_cast<UINT>(count);
    if (index >= count) return 0;
    if (!buffer) return static_cast<UINT>(name.size());
    if (bufferChars == 0) return 0;
    const size_t n = std::min<size_t>(name.size(), bufferChars - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

// [any] Frees the drop list block.
PLATFORM_API void WINAPI DragFinish(HDROP drop) { GlobalFree(reinterpret_cast<HGLOBAL>(drop)); }
