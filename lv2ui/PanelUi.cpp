#include "lv2ui/PanelUi.h"

#include <cmath>
#include <limits>
#include <map>

#include "editor/EditorRect.h"
#include "host/EffectOpcode.h"
#include "host/HostRequest.h"
#include "lv2ui/UiDesktop.h"
#include "lv2ui/UiEffect.h"
#include "lv2ui/UiPorts.h"
#include "platform/Desktop.h"

namespace {
// Which panel each UI-side effect belongs to, for the effect's requests.
std::map<PluginDescriptor*, PanelUi*>& panels() {
    static std::map<PluginDescriptor*, PanelUi*> all;
    return all;
}
// What a host of the binary interface answers the effect's version request.
constexpr int32_t hostVersion = 2400;
}  // namespace

PanelUi::PanelUi(const Host& h) : host(h) {
    for (float& w : written) w = std::numeric_limits<float>::quiet_NaN();
}

PanelUi* PanelUi::open(const Host& host, std::string* why) {
    if (host.parent == 0) {
        *why = "the host gave no parent window (ui:parent)";
        return nullptr;
    }
    if (host.write == nullptr) {
        *why = "the host gave no port write function";
        return nullptr;
    }
    PanelUi* ui = new PanelUi(host);
    UiDesktop& desktop = UiDesktop::instance();
    ui->joined = desktop.join(why);
    if (!ui->joined) {
        *why = "the panel's display cannot be opened: " + *why;
        delete ui;
        return nullptr;
    }
    ui->uiEffect = new UiEffect(&PanelUi::hostCallback,
                                [ui](int32_t index, float value) { ui->edited(index, value); });
    ui->effect = ui->registered = ui->uiEffect->pluginDescriptor();
    panels()[ui->effect] = ui;
    ui->dispatch(opOpen);
    EditorRect* rect = nullptr;
    if (ui->effect == nullptr || ui->dispatch(opEditorBounds, &rect) == 0 || rect == nullptr) {
        *why = "the panel cannot be made";
        delete ui;
        return nullptr;
    }
    // Each panel has a place of its own on the module's desktop, so no two overlap there.
    ui->slot = desktop.takeSlot();
    ui->window = DesktopCreateHostWindow(ui->slot * (width + 40), 0, rect->right - rect->left,
                                         rect->bottom - rect->top, "Lirandomere");
    if (ui->window == nullptr || !DesktopEmbedHostWindow(ui->window, host.parent) ||
        ui->dispatch(opEditorOpen, ui->window) == 0) {
        *why = "the panel's window cannot be opened";
        delete ui;
        return nullptr;
    }
    desktop.addWindow(ui->window, ui);
    DesktopPumpMessages();
    ui->nativeWindow = DesktopNativeWindow(ui->window);
    if (host.resize != nullptr && host.resize->ui_resize != nullptr)
        host.resize->ui_resize(host.resize->handle, width, height);
    return ui;
}

PanelUi::~PanelUi() {
    closing = true;
    UiDesktop& desktop = UiDesktop::instance();
    // A drag of this panel that gave the thread back ends now: its next idle request closes
    // the editor and the effect, once the loop has let go of them. Another panel's drag stays
    // suspended and goes on at the next idle call.
    if (desktop.suspendedPanel() == this || (desktop.suspended() && desktop.editing == this))
        desktop.finishSuspended();
    destroyEffect();
    if (window != nullptr) {
        desktop.removeWindow(window);
        DestroyWindow(window);
    }
    desktop.releaseSlot(slot);
    if (joined) {
        // Not while another panel's drag is suspended: a press taken here would start a drag
        // off the context, which would hold the host's thread to its end.
        if (!desktop.suspended()) DesktopPumpMessages();
        desktop.leave();
    }
    if (registered != nullptr) panels().erase(registered);
}

void PanelUi::destroyEffect() {
    if (effect == nullptr) return;
    PluginDescriptor* gone = effect;
    dispatch(opEditorClose);
    // Destroys the effect at once, or at the end of the drag loop that runs now.
    effect = nullptr;
    uiEffect = nullptr;
    gone->dispatchEntry(gone, opClose, 0, 0, nullptr, 0.0f);
    if (UiDesktop::instance().editing == this) UiDesktop::instance().editing = nullptr;
}

int32_t PanelUi::dispatch(int32_t opcode, void* pointer) {
    return effect == nullptr ? 0 : effect->dispatchEntry(effect, opcode, 0, 0, pointer, 0.0f);
}

void PanelUi::portEvent(uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer) {
    if (effect == nullptr || closing || format != 0 || bufferSize != sizeof(float) ||
        buffer == nullptr || port < uiFirstControlPort || port >= uiControlPortEnd)
        return;
    const int32_t parameter = static_cast<int32_t>(port - uiFirstControlPort);
    const float value = *static_cast<const float*>(buffer);
    // The host hands back what this panel wrote: the panel has it already.
    const bool echo = value == written[parameter];
    written[parameter] = std::numeric_limits<float>::quiet_NaN();
    if (echo) return;
    float normalized = 0.0f;
    if (!normalizedOfPortValue(parameter, value, &normalized)) return;
    uiEffect->takeHostValue(parameter, normalized);
}

void PanelUi::edited(int32_t index, float normalized) {
    if (closing || effect == nullptr || index < 0 || index >= parameterCountTotal) return;
    written[index] = portValueOf(index, normalized);
    const uint32_t port = uiFirstControlPort + static_cast<uint32_t>(index);
    // A turn of the wheel is an edit of its own: hosts pair grab and release around it, as
    // around a drag, to record automation.
    const bool lone = editDepth == 0 && UiDesktop::instance().wheelTurning && host.touch != nullptr;
    if (lone) host.touch->touch(host.touch->handle, port, true);
    host.write(host.controller, port, sizeof(float), 0, &written[index]);
    if (lone) host.touch->touch(host.touch->handle, port, false);
}

int PanelUi::idle() {
    UiDesktop& desktop = UiDesktop::instance();
    // A drag runs the editor's idle itself, from its loop.
    if (!desktop.suspended() && !closing) dispatch(opEditorIdle);
    desktop.step();
    return DesktopDisplayLost() ? 1 : 0;
}

int32_t PanelUi::hostCallback(PluginDescriptor* descriptor, int32_t request, int32_t index, int32_t,
                              void*, float) {
    const auto found = panels().find(descriptor);
    if (found == panels().end()) return request == reqVersion ? hostVersion : 0;
    return found->second->answer(request, index);
}

int32_t PanelUi::answer(int32_t request, int32_t index) {
    const bool control = index >= 0 && index < parameterCountTotal;
    const uint32_t port = uiFirstControlPort + static_cast<uint32_t>(index);
    switch (request) {
    case reqVersion: return hostVersion;
    case reqEditStart:
        if (!control) return 0;
        if (editDepth++ == 0) UiDesktop::instance().editing = this;
        if (host.touch != nullptr && !closing) host.touch->touch(host.touch->handle, port, true);
        return 1;
    case reqEditEnd:
        if (!control) return 0;
        if (editDepth > 0 && --editDepth == 0 && UiDesktop::instance().editing == this)
            UiDesktop::instance().editing = nullptr;
        if (host.touch != nullptr) host.touch->touch(host.touch->handle, port, false);
        return 1;
    case reqIdle:
        // Closing in the middle of a drag: the loop asks for the host's idle, and the effect is
        // closed from here, which ends the loop.
        if (closing && effect != nullptr) destroyEffect();
        return 1;
    default: return 0;
    }
}
