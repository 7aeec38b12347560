// The UI module's exported entry and its load-time entry.
#include <dlfcn.h>
#include <lv2/log/log.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "host/ModuleHandle.h"
#include "lv2ui/PanelUi.h"

namespace {

constexpr char pluginUri[] = "urn:hollowmar:lirandomere";
constexpr char uiUri[] = "urn:hollowmar:lirandomere:ui";

// A message through the host's log when it has one.
void logError(const LV2_Feature* const* features, const std::string& message) {
    const LV2_Log_Log* log = nullptr;
    const LV2_URID_Map* map = nullptr;
    // The feature array ends at a null pointer; a null array counts as empty.
    for (int i = 0; features != nullptr && features[i] != nullptr; ++i) {
        if (std::strcmp(features[i]->URI, LV2_LOG__log) == 0)
            log = static_cast<const LV2_Log_Log*>(features[i]->data);
        if (std::strcmp(features[i]->URI, LV2_URID__map) == 0)
            map = static_cast<const LV2_URID_Map*>(features[i]->data);
    }
    if (log == nullptr || log->printf == nullptr) return;
    // URIDs are numbers that the host's map hands out, so without a map the message goes out with
    // type 0.
    const LV2_URID error = map != nullptr ? map->map(map->handle, LV2_LOG__Error) : 0;
    log->printf(log->handle, error, "Lirandomere panel: %s\n", message.c_str());
}

// Checks the plug-in URI, gathers the host's features and opens the panel; a null handle tells the
// host that there is no UI. On success the host holds the PanelUi through the handle until cleanup
// deletes it.
LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* plugin, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
    if (plugin == nullptr || std::strcmp(plugin, pluginUri) != 0) {
        logError(features, std::string("made for ") + pluginUri + ", not for " +
                               (plugin != nullptr ? plugin : "(none)"));
        return nullptr;
    }
    PanelUi::Host host;
    host.write = write;
    host.controller = controller;
    // A feature the host leaves out keeps its default in Host: touch and resize may stay null, but
    // a parent of 0 makes PanelUi::open refuse.
    for (int i = 0; features != nullptr && features[i] != nullptr; ++i) {
        const char* uri = features[i]->URI;
        if (std::strcmp(uri, LV2_UI__parent) == 0)
            host.parent = reinterpret_cast<uintptr_t>(features[i]->data);
        else if (std::strcmp(uri, LV2_UI__resize) == 0)
            host.resize = static_cast<const LV2UI_Resize*>(features[i]->data);
        else if (std::strcmp(uri, LV2_UI__touch) == 0)
            host.touch = static_cast<const LV2UI_Touch*>(features[i]->data);
    }
    std::string why;
    PanelUi* ui = nullptr;
    // The host calls through a C interface, so no exception may leave this function.
    try {
        ui = PanelUi::open(host, &why);
    } catch (...) {
        why = "out of memory";
    }
    if (ui == nullptr) {
        logError(features, why);
        return nullptr;
    }
    // The widget is an X window number carried in a pointer-typed slot, not an address to follow.
    if (widget != nullptr) *widget = reinterpret_cast<LV2UI_Widget>(ui->widget());
    return ui;
}

void cleanup(LV2UI_Handle handle) { delete static_cast<PanelUi*>(handle); }

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t bufferSize, uint32_t format,
               const void* buffer) {
    static_cast<PanelUi*>(handle)->portEvent(port, bufferSize, format, buffer);
}

// Non-zero, given once the display is lost, tells the host that the UI has closed and needs no
// more idle calls.
int idle(LV2UI_Handle handle) { return static_cast<PanelUi*>(handle)->idle(); }

const LV2UI_Idle_Interface idleInterface = {idle};

// The host gets at idle through this lookup; the open panel relies on those calls to take its
// input and to resume a suspended drag.
const void* extensionData(const char* uri) {
    return uri != nullptr && std::strcmp(uri, LV2_UI__idleInterface) == 0 ? &idleInterface
                                                                          : nullptr;
}

const LV2UI_Descriptor descriptor = {uiUri, instantiate, cleanup, portEvent, extensionData};

// The handle the panel's bitmaps and window class are found under: this module's load base.
void storeModuleHandle() {
    Dl_info info{};
    // The function's own address makes dladdr find this library rather than the host's program; if
    // the lookup fails, moduleHandle stays as it was.
    if (dladdr(reinterpret_cast<void*>(&storeModuleHandle), &info) != 0)
        moduleHandle = static_cast<HINSTANCE>(info.dli_fbase);
}

// Runs while the library loads, so the handle is stored before the host can ask for the
// descriptor.
__attribute__((constructor)) void onLibraryLoad() { storeModuleHandle(); }

}  // namespace

// [loader] The one UI of the bundle.
extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    // Hosts count up from 0 until they get null, so index 1 ends the list.
    return index == 0 ? &descriptor : nullptr;
}
