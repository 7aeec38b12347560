// A small LV2 UI host on lv2ui_descriptor directly: a parent X window of its own on a private
// Xvfb, the UI instantiated into it with ui:parent, ui:resize, ui:touch, urid:map and log:log,
// and every port write, touch and log line recorded in order.
#pragma once

#include <X11/Xlib.h>
#include <lv2/log/log.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct UiEvent {
    enum class Kind { write, grab, release } kind;
    uint32_t port;
    float value;  // for a write
};

class UiTestHost {
public:
    // The UI module's descriptor (the module stays loaded for the process).
    static const LV2UI_Descriptor* descriptor();

    UiTestHost(Display* display, int x, int y);
    ~UiTestHost();
    UiTestHost(const UiTestHost&) = delete;
    UiTestHost& operator=(const UiTestHost&) = delete;

    // Instantiates the UI; withParent false leaves ui:parent out. False when it failed.
    bool open(bool withParent = true, const char* plugin = "urn:hollowmar:lirandomere");
    void close();
    bool isOpen() const { return handle != nullptr; }
    // One idle call; its answer.
    int idle();
    // Idles about every 16 ms for ms; the longest idle call, in milliseconds.
    double idleFor(int ms);
    void portEvent(uint32_t port, float value);
    // The host's window is destroyed (the UI not told).
    void destroyParent();
    // The host's connection was closed: nothing of it is touched any more.
    void forgetDisplay() {
        display = nullptr;
        parent = 0;
    }

    Window parent = 0;
    Window widget = 0;
    std::vector<UiEvent> events;
    // When set, every port write also goes here (a host passing it to the plug-in's port).
    std::function<void(uint32_t port, float value)> onWrite;
    std::string log;
    int resizedWidth = 0, resizedHeight = 0;

private:
    static void write(LV2UI_Controller, uint32_t port, uint32_t size, uint32_t format,
                      const void* buffer);
    static void touch(LV2UI_Feature_Handle, uint32_t port, bool grabbed);
    static int resize(LV2UI_Feature_Handle, int width, int height);
    static LV2_URID map(LV2_URID_Map_Handle, const char* uri);
    static int logPrintf(LV2_Log_Handle, LV2_URID, const char* format, ...);
    static int logVprintf(LV2_Log_Handle, LV2_URID, const char* format, va_list);

    Display* display;
    LV2UI_Handle handle = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    std::map<std::string, LV2_URID> urids;
    LV2_URID_Map uridMap{};
    LV2_Log_Log logger{};
    LV2UI_Touch touchFeature{};
    LV2UI_Resize resizeFeature{};
};
