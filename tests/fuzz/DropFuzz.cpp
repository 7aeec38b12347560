// The drop target's data: a file drop list built from any bytes, queried as the drop target
// does and dropped on a frame's drop target, and any bytes converted to UTF-16 as shortcut
// paths are, then dropped as text.
#include "FuzzedDropFrame.h"
#include "platform/Kernel.h"
#include "platform/Shell.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

constexpr UINT nameBufferChars = 1024;
constexpr UINT mostNamesAsked = 64;

void queryDropList(const uint8_t* data, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (block == nullptr) return;
    if (void* p = GlobalLock(block)) {
        if (size > 0) std::memcpy(p, data, size);
        GlobalUnlock(block);
    }
    HDROP drop = reinterpret_cast<HDROP>(block);
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
    char name[nameBufferChars];
    for (UINT i = 0; i < count && i < mostNamesAsked; ++i) {
        const UINT length = DragQueryFileA(drop, i, nullptr, 0);
        std::memset(name, 'x', sizeof name);
        const UINT copied = DragQueryFileA(drop, i, name, nameBufferChars);
        if (copied >= nameBufferChars || strnlen(name, sizeof name) != copied) std::abort();
        if (copied > length) std::abort();
        // A buffer too small for the name gets a shortened, terminated one.
        char small[4];
        std::memset(small, 'x', sizeof small);
        if (DragQueryFileA(drop, i, small, sizeof small) >= sizeof small ||
            strnlen(small, sizeof small) == sizeof small)
            std::abort();
    }
    GlobalFree(block);
}

HGLOBAL blockOf(const uint8_t* data, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (block != nullptr && size > 0) {
        std::memcpy(GlobalLock(block), data, size);
        GlobalUnlock(block);
    }
    return block;
}

void convert(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    for (UINT codePage : {CP_ACP, CP_UTF8}) {
        for (DWORD flags : {0u, MB_ERR_INVALID_CHARS}) {
            for (int length : {-1, static_cast<int>(size)}) {
                const int needed =
                    MultiByteToWideChar(codePage, flags, text.data(), length, nullptr, 0);
                if (needed <= 0) continue;
                std::vector<WCHAR> wide(static_cast<size_t>(needed));
                const int written =
                    MultiByteToWideChar(codePage, flags, text.data(), length, wide.data(), needed);
                if (written != needed) std::abort();
                // One unit short must fail rather than overrun.
                if (needed > 1 && MultiByteToWideChar(codePage, flags, text.data(), length,
                                                      wide.data(), needed - 1) != 0)
                    std::abort();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzdrop::setUp();
    return 0;
}

// First byte picks the part: even, the drop list; odd, the conversion and the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] % 2 == 0) {
        queryDropList(data + 1, size - 1);
        fuzzdrop::drop(CF_HDROP, blockOf(data + 1, size - 1));
    } else {
        convert(data + 1, size - 1);
        fuzzdrop::drop(CF_TEXT, blockOf(data + 1, size - 1));
    }
    return 0;
}
