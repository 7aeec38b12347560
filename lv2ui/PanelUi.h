// One LV2 UI: the panel, on a UI-side effect of its own (it renders nothing), in a window inside
// the host's. It speaks to the plug-in only through ports: the host's port events set the
// effect's parameters, and the editor's edits become port writes in the ports' units, wrapped in
// touch grab and release where the edit starts and ends.
#pragma once

#include <lv2/log/log.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <string>

#include "engine/ParameterConstants.h"
#include "host/PluginDescriptor.h"
#include "platform/WinTypes.h"

class UiEffect;

class PanelUi {
public:
    // What the host gave.
    struct Host {
        LV2UI_Write_Function write = nullptr;
        LV2UI_Controller controller = nullptr;
        const LV2UI_Touch* touch = nullptr;
        const LV2UI_Resize* resize = nullptr;
        unsigned long parent = 0;  // the host's X window; 0 when it gave none
    };
    static constexpr int width = 479, height = 292;

    // [ui] The panel open in the host's window; null with the reason in *why when it cannot be.
    static PanelUi* open(const Host& host, std::string* why);
    // [ui] Closes the panel, a drag in progress included.
    ~PanelUi();
    PanelUi(const PanelUi&) = delete;
    PanelUi& operator=(const PanelUi&) = delete;

    // [ui] A float port's new value; anything else is ignored.
    void portEvent(uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer);
    // [ui] The host's idle call: the panel's waiting input, its idle work, what changed shown.
    // Non-zero once the panel can show no more (the display went away).
    int idle();
    // [ui] The X window of the panel, for the host.
    unsigned long widget() const { return nativeWindow; }

private:
    explicit PanelUi(const Host& host);
    int32_t answer(int32_t request, int32_t index);
    void edited(int32_t index, float normalized);
    static int32_t hostCallback(PluginDescriptor* descriptor, int32_t request, int32_t index,
                                int32_t value, void* pointer, float opt);
    int32_t dispatch(int32_t opcode, void* pointer = nullptr);
    void destroyEffect();

    Host host;
    PluginDescriptor* effect = nullptr;  // null once the effect is gone
    UiEffect* uiEffect = nullptr;        // the same effect
    // Its requests are answered until the panel goes: the end of a drag the closing ended
    // still releases the touch.
    PluginDescriptor* registered = nullptr;
    HWND window = nullptr;
    unsigned long nativeWindow = 0;
    int slot = -1;
    bool joined = false;
    bool closing = false;
    int editDepth = 0;
    // The last value this panel wrote to each control port, so the host's echo of it is not
    // taken back as a new value (NaN: none).
    float written[parameterCountTotal];
};
