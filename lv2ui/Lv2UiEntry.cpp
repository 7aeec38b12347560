// The UI module's exported entry and its load-time entry.
#include <dlfcn.h>
#include <lv2/ui/ui.h>

#include "host/ModuleHandle.h"

// [host] No UI is described yet: the bundle does not declare this module.
extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t) { return nullptr; }

namespace {

// The handle the panel's bitmaps and window class are found under: this module's load base.
void storeModuleHandle() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&storeModuleHandle), &info) != 0)
        moduleHandle = static_cast<HINSTANCE>(info.dli_fbase);
}

__attribute__((constructor)) void onLibraryLoad() { storeModuleHandle(); }

}  // namespace
