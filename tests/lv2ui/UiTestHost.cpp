/*
 * Plays the host's side of LV2 UI for the panel tests. The constructor makes the parent window and
 * fills the callback structs, open() hands both to the module's instantiate, and idle() and
 * portEvent() then drive the instance until close(). The UI answers through the static callbacks,
 * which get the object back from the pointer they are given and append to events and log. Those
 * records outlive close(), so tests can read what cleanup itself sent.
 */
#include "UiTestHost.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <thread>

const LV2UI_Descriptor* UiTestHost::descriptor() {
    // Loaded on the first call only; a failed load is kept too, so later calls return null without
    // trying again.
    static void* module = dlopen(LRM_UI_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return nullptr;
    auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(module, "lv2ui_descriptor"));
    return entry != nullptr ? entry(0) : nullptr;
}

UiTestHost::UiTestHost(Display* d, int x, int y) : display(d) {
    parent =
        XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, 479, 292, 0, 0, 0x404040);
    XMapWindow(display, parent);
    // The server must know the window before its id is handed to code that may use another
    // connection.
    XSync(display, False);
    // These structs hold this, so the object has to stay at one address while a UI is open.
    uridMap = LV2_URID_Map{this, &UiTestHost::map};
    logger = LV2_Log_Log{this, &UiTestHost::logPrintf, &UiTestHost::logVprintf};
    touchFeature = LV2UI_Touch{this, &UiTestHost::touch};
    resizeFeature = LV2UI_Resize{this, &UiTestHost::resize};
}

UiTestHost::~UiTestHost() {
    // The UI goes first, while its parent window still exists; after forgetDisplay() this cleanup
    // still runs but no X call follows.
    close();
    if (display == nullptr) return;
    if (parent) XDestroyWindow(display, parent);
    XSync(display, False);
}

bool UiTestHost::open(bool withParent, const char* plugin) {
    const LV2UI_Descriptor* d = descriptor();
    if (d == nullptr) return false;
    // The window id itself travels in the data pointer, which points to nothing.
    const LV2_Feature parentFeature{LV2_UI__parent,
                                    reinterpret_cast<void*>(static_cast<uintptr_t>(parent))};
    const LV2_Feature mapFeature{LV2_URID__map, &uridMap};
    const LV2_Feature logFeature{LV2_LOG__log, &logger};
    const LV2_Feature touchF{LV2_UI__touch, &touchFeature};
    const LV2_Feature resizeF{LV2_UI__resize, &resizeFeature};
    std::vector<const LV2_Feature*> features{&mapFeature, &logFeature, &touchF, &resizeF};
    if (withParent) features.push_back(&parentFeature);
    // The feature list ends with a null pointer, as LV2 requires.
    features.push_back(nullptr);
    LV2UI_Widget w = nullptr;
    handle = d->instantiate(d, plugin, LRM_LV2_BUNDLE "/", &UiTestHost::write, this, &w,
                            features.data());
    if (handle == nullptr) return false;
    widget = static_cast<Window>(reinterpret_cast<uintptr_t>(w));
    idleInterface =
        static_cast<const LV2UI_Idle_Interface*>(d->extension_data(LV2_UI__idleInterface));
    return true;
}

void UiTestHost::close() {
    if (handle == nullptr) return;
    descriptor()->cleanup(handle);
    handle = nullptr;
}

int UiTestHost::idle() {
    // Without an open UI the answer is 1, the non-zero value by which LV2 UIs report themselves
    // closed.
    return handle != nullptr && idleInterface != nullptr ? idleInterface->idle(handle) : 1;
}

double UiTestHost::idleFor(int ms) {
    using clock = std::chrono::steady_clock;
    const auto end = clock::now() + std::chrono::milliseconds(ms);
    double longest = 0.0;
    while (clock::now() < end) {
        const auto start = clock::now();
        idle();
        longest = std::max(longest,
                           std::chrono::duration<double, std::milli>(clock::now() - start).count());
        // The sleep lies outside the measured span, so 100 ms gives at most 7 calls, and only
        // their own time counts.
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    return longest;
}

void UiTestHost::portEvent(uint32_t port, float value) {
    if (handle != nullptr) descriptor()->port_event(handle, port, sizeof value, 0, &value);
}

void UiTestHost::destroyParent() {
    XDestroyWindow(display, parent);
    XSync(display, False);
    // Keeps the destructor from destroying the window twice, an X error that ends the process
    // under Xlib's default handler.
    parent = 0;
}

void UiTestHost::write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format,
                       const void* buffer) {
    auto* self = static_cast<UiTestHost*>(const_cast<void*>(controller));
    // Format 0 is a plain float; anything else leaves a log line and no event.
    if (size != sizeof(float) || format != 0) {
        self->log += "bad write\n";
        return;
    }
    const float value = *static_cast<const float*>(buffer);
    self->events.push_back({UiEvent::Kind::write, port, value});
    if (self->onWrite) self->onWrite(port, value);
}

void UiTestHost::touch(LV2UI_Feature_Handle h, uint32_t port, bool grabbed) {
    static_cast<UiTestHost*>(h)->events.push_back(
        {grabbed ? UiEvent::Kind::grab : UiEvent::Kind::release, port, 0.0f});
}

int UiTestHost::resize(LV2UI_Feature_Handle h, int width, int height) {
    auto* self = static_cast<UiTestHost*>(h);
    self->resizedWidth = width;
    self->resizedHeight = height;
    return 0;
}

LV2_URID UiTestHost::map(LV2_URID_Map_Handle h, const char* uri) {
    auto& urids = static_cast<UiTestHost*>(h)->urids;
    auto it = urids.find(uri);
    if (it != urids.end()) return it->second;
    // Ids start at 1 because LV2 reserves 0 for a failed mapping; entries are never erased, so
    // size + 1 is always new.
    const LV2_URID id = static_cast<LV2_URID>(urids.size() + 1);
    urids.emplace(uri, id);
    return id;
}

int UiTestHost::logPrintf(LV2_Log_Handle h, LV2_URID type, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = logVprintf(h, type, format, args);
    va_end(args);
    return n;
}

int UiTestHost::logVprintf(LV2_Log_Handle h, LV2_URID, const char* format, va_list args) {
    char text[512];
    // Longer messages are cut: one of 600 characters adds 511 to the log, yet 600 is returned.
    const int n = std::vsnprintf(text, sizeof text, format, args);
    static_cast<UiTestHost*>(h)->log += text;
    return n;
}
