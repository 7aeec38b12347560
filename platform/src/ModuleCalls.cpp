// Module handles, their bitmap resources, and bitmaps made from BMP bytes.
#include <dlfcn.h>

#include "BmpReader.h"
#include "GdiRegistry.h"
#include "ResourceRegistry.h"
#include "platform/Gdi.h"
#include "platform/Module.h"

HINSTANCE PlatformModuleFromAddress(const void* address) {
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0 || !info.dli_fbase) return nullptr;
    return static_cast<HINSTANCE>(info.dli_fbase);
}

BOOL PlatformRegisterBitmapResource(HINSTANCE module, WORD id, const void* bytes, size_t size) {
    if (!module || !bytes || size == 0) return FALSE;
    return ResourceRegistry::instance().add(module, id, bytes, size) ? TRUE : FALSE;
}

void PlatformUnregisterModuleResources(HINSTANCE module) {
    ResourceRegistry::instance().removeModule(module);
}

HBITMAP PlatformCreateBitmapFromBmp(const void* bytes, size_t size) {
    Surface image;
    if (!readBmp(bytes, size, image)) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(GdiRegistry::lock());
    // Loaded pictures are device bitmaps in colour, whatever their file depth, so that
    // their colours survive (a two-colour palette need not be black and white).
    auto bitmap = std::make_unique<GdiBitmap>(image.width, image.height, false);
    bitmap->surface = std::move(image);
    return static_cast<HBITMAP>(GdiRegistry::instance().add(std::move(bitmap)));
}

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
    // Only numbered resources exist here: a name whose value has no bits above the low 16.
    const auto value = reinterpret_cast<uintptr_t>(name);
    if (!instance || value > 0xFFFF) return nullptr;
    const std::vector<uint8_t> bytes =
        ResourceRegistry::instance().find(instance, static_cast<WORD>(value));
    if (bytes.empty()) return nullptr;
    return PlatformCreateBitmapFromBmp(bytes.data(), bytes.size());
}
