// Shortcut files: any bytes saved as a .lnk file, loaded and resolved through the shell link
// object the way the drop target does, then its path asked for; then the file dropped on a
// frame's drop target, which resolves it itself.
#include "FuzzedDropFrame.h"
#include "platform/Kernel.h"
#include "platform/Ole.h"
#include "platform/Shell.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr int pathChars = 1024;
constexpr int wideChars = 2048;
std::string linkPath;

// A drop list naming the shortcut file, dropped on the frame.
void dropShortcut() {
    const size_t head = sizeof(DROPFILES);
    const size_t size = head + linkPath.size() + 2;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (block == nullptr) return;
    auto* bytes = static_cast<char*>(GlobalLock(block));
    DROPFILES files{};
    files.pFiles = static_cast<DWORD>(head);
    std::memcpy(bytes, &files, head);
    std::memcpy(bytes + head, linkPath.c_str(), linkPath.size());
    GlobalUnlock(block);
    fuzzdrop::drop(CF_HDROP, block);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    linkPath = "/tmp/lrm-shortcut-fuzz-" + std::to_string(getpid()) + ".lnk";
    CoInitialize(nullptr);
    fuzzdrop::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(linkPath.c_str(), "wb");
    if (f == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);

    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return 0;
    IPersistFile* file = nullptr;
    if (link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)) == S_OK) {
        WCHAR wide[wideChars];
        MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, wide, wideChars);
        if (SUCCEEDED(file->Load(reinterpret_cast<LPCOLESTR>(wide), 0)) &&
            SUCCEEDED(link->Resolve(nullptr, SLR_NO_UI | SLR_ANY_MATCH | (500u << 16)))) {
            char path[pathChars];
            std::memset(path, 'x', sizeof path);
            if (SUCCEEDED(link->GetPath(path, pathChars, nullptr, SLGP_SHORTPATH)) &&
                strnlen(path, sizeof path) == sizeof path)
                std::abort();
        }
        // The raw path, also into a buffer far too small.
        char small[8];
        std::memset(small, 'x', sizeof small);
        if (SUCCEEDED(link->GetPath(small, sizeof small, nullptr, SLGP_RAWPATH)) &&
            strnlen(small, sizeof small) == sizeof small)
            std::abort();
        file->Release();
    }
    link->Release();
    dropShortcut();
    return 0;
}
