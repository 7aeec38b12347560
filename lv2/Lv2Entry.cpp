// The module's one export, lv2_descriptor, and the C entries that reach Lv2Reverb. No
// exception leaves them: a failed construction answers null, as LV2 asks.
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include <cstring>
#include <new>

#include "lv2/Lv2Reverb.h"
#include "lv2/PluginUris.h"

namespace {

Lv2Reverb* reverbOf(LV2_Handle h) { return static_cast<Lv2Reverb*>(h); }

// The descriptor and the bundle path go unused; the instance is built from the rate and the host's
// features alone.
LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*,
                       const LV2_Feature* const* features) {
    try {
        // With nothrow, a failed allocation gives null without running the constructor; the catch
        // below covers what the constructor itself throws.
        return new (std::nothrow) Lv2Reverb(rate, features);
    } catch (...) {
        return nullptr;
    }
}

void connectPort(LV2_Handle h, uint32_t port, void* data) { reverbOf(h)->connect(port, data); }

void activate(LV2_Handle h) { reverbOf(h)->activate(); }

void run(LV2_Handle h, uint32_t frames) { reverbOf(h)->run(frames); }

void deactivate(LV2_Handle h) { reverbOf(h)->deactivate(); }

// Frees what instantiate allocated, so the handle is dead afterwards; a null handle does nothing.
void cleanup(LV2_Handle h) { delete reverbOf(h); }

LV2_State_Status save(LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle,
                      uint32_t, const LV2_Feature* const*) {
    return reverbOf(h)->save(store, handle);
}

// The features go along here, unlike in save, because restore looks for the host's work:schedule
// among them on each call.
LV2_State_Status restore(LV2_Handle h, LV2_State_Retrieve_Function retrieve,
                         LV2_State_Handle handle, uint32_t, const LV2_Feature* const* features) {
    return reverbOf(h)->restore(retrieve, handle, features);
}

LV2_Worker_Status work(LV2_Handle h, LV2_Worker_Respond_Function respond,
                       LV2_Worker_Respond_Handle handle, uint32_t size, const void* data) {
    return reverbOf(h)->work(respond, handle, size, data);
}

LV2_Worker_Status workResponse(LV2_Handle h, uint32_t size, const void* body) {
    return reverbOf(h)->workResponse(size, body);
}

const LV2_State_Interface stateInterface = {save, restore};
// The worker serves the thread-safe restore only: run never schedules work of its own.
const LV2_Worker_Interface workerInterface = {work, workResponse, nullptr};

// The host casts the answer to the struct its URI stands for, so each URI must stay paired with
// its own table; null means not supported.
const void* extensionData(const char* uri) {
    if (uri == nullptr) return nullptr;
    if (std::strcmp(uri, LV2_STATE__interface) == 0) return &stateInterface;
    if (std::strcmp(uri, LV2_WORKER__interface) == 0) return &workerInterface;
    return nullptr;
}

// Filled by position, so the order must follow LV2_Descriptor's fields.
const LV2_Descriptor descriptor = {pluginUris::plugin, instantiate, connectPort,  activate, run,
                                   deactivate,         cleanup,     extensionData};

}  // namespace

// A host counts index up from 0 until it gets null: 0 gives the plug-in, 1 ends the list.
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &descriptor : nullptr;
}
