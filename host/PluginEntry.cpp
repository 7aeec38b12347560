// The library's exported entry and its load-time entry.
#include <dlfcn.h>

#include "host/EffectFactory.h"
#include "host/HostRequest.h"
#include "host/ModuleHandle.h"

// C++ reserves the name main, so the entry is declared under another name and given the
// symbol main; the version script exports it and nothing else.
extern "C" LRM_EXPORT PluginDescriptor* pluginMain(HostCallback hostCallback) __asm__("main");

// [ui] Called once per effect instance. Null when the host answers 0 to the version request
// or the effect cannot be created.
extern "C" PluginDescriptor* pluginMain(HostCallback hostCallback) {
    if (hostCallback == nullptr) return nullptr;
    if (hostCallback(nullptr, reqVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    EffectBase* effect = nullptr;
    try {
        effect = createEffect(hostCallback);
    } catch (...) {
        return nullptr;
    }
    return effect == nullptr ? nullptr : effect->pluginDescriptor();
}

namespace {

// The handle is the library's load base address, found from an address inside it.
void storeModuleHandle() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&storeModuleHandle), &info) != 0)
        moduleHandle = static_cast<HINSTANCE>(info.dli_fbase);
}

// [loader] The library is loaded or unloaded: nothing but the handle happens here.
__attribute__((constructor)) void onLibraryLoad() { storeModuleHandle(); }
__attribute__((destructor)) void onLibraryUnload() { storeModuleHandle(); }

}  // namespace
