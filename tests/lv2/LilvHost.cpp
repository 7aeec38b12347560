/*
 * Hosts the built LV2 bundle through lilv. LilvHost owns the world, the plug-in found in it and
 * the URI table behind the URID features; an Lv2Instance borrows these and must not outlive its
 * host. The plug-in reads its controls through pointers into the instance's control array, so a
 * value written there counts from the next run. Presets and saved states reach the same array
 * through the setControl and getControl callbacks.
 */
#include "LilvHost.h"

#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "lv2/BypassFade.h"
#include "lv2/ControlPorts.h"
#include "lv2/PluginUris.h"

namespace {

std::string bundleFolder() {
    // An LV2 path of one folder that holds only the built bundle, plus the system's
    // vocabularies: a copy in ~/.lv2 must not stand in for the build.
    const auto dir =
        std::filesystem::temp_directory_path() / ("lrm-lv2-path-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto link = dir / "lirandomere.lv2";
    std::error_code ignored;
    // Creating a link over an existing one throws, so one left behind by an earlier process with
    // the same id goes first. A missing link is no error.
    std::filesystem::remove(link, ignored);
    std::filesystem::create_directory_symlink(LRM_LV2_BUNDLE, link);
    return dir.string();
}

uint32_t controlIndexOf(const char* symbol) {
    for (int32_t i = 0; i < parameterCountTotal; ++i)
        if (std::strcmp(controlPort(i).symbol, symbol) == 0) return static_cast<uint32_t>(i);
    // One past the last index means no such symbol; both callbacks test for it before touching
    // control.
    return parameterCountTotal;
}

}  // namespace

LilvHost::LilvHost() : lv2Path(bundleFolder()) {
    world_ = lilv_world_new();
    const std::string path = lv2Path + ":/usr/lib/lv2";
    LilvNode* option = lilv_new_string(world_, path.c_str());
    // The path has to be set before lilv_world_load_all, which reads it to find the bundles.
    lilv_world_set_option(world_, LILV_OPTION_LV2_PATH, option);
    lilv_node_free(option);
    lilv_world_load_all(world_);
    LilvNode* uri = lilv_new_uri(world_, pluginUris::plugin);
    plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uri);
    lilv_node_free(uri);
    if (plugin_ == nullptr) throw std::runtime_error("the built bundle has no plug-in");
}

LilvHost& LilvHost::shared() {
    static LilvHost host;
    return host;
}

LilvHost::~LilvHost() {
    // The world also owns plugin_, so that pointer ends here too. Removing the folder deletes the
    // link inside it, not the bundle it points to.
    lilv_world_free(world_);
    std::error_code ignored;
    std::filesystem::remove_all(lv2Path, ignored);
}

// A URID is the URI's position in the table plus one, because LV2 reserves 0 for a failed mapping.
// The first URI gets 1 and gets 1 again when asked for later; entries are never removed or
// reordered, so numbers stay valid for the host's life.
LV2_URID LilvHost::mapUri(LV2_URID_Map_Handle handle, const char* uri) {
    auto& uris = static_cast<LilvHost*>(handle)->uris;
    auto at = std::find(uris.begin(), uris.end(), uri);
    if (at == uris.end()) at = uris.insert(uris.end(), uri);
    return static_cast<LV2_URID>(at - uris.begin() + 1);
}

const char* LilvHost::unmapUrid(LV2_URID_Unmap_Handle handle, LV2_URID urid) {
    const auto& uris = static_cast<LilvHost*>(handle)->uris;
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

std::vector<std::string> LilvHost::presetUris() const {
    LilvNode* presetClass = lilv_new_uri(world_, LV2_PRESETS__Preset);
    LilvNodes* presets = lilv_plugin_get_related(plugin_, presetClass);
    std::vector<std::string> out;
    LILV_FOREACH(nodes, i, presets)
    out.push_back(lilv_node_as_uri(lilv_nodes_get(presets, i)));
    lilv_nodes_free(presets);
    lilv_node_free(presetClass);
    return out;
}

Lv2Instance::Lv2Instance(LilvHost& host, double rate) : host(host), rate(rate) {
    std::vector<float> defaults(lilv_plugin_get_num_ports(host.plugin()));
    // lilv fills one default per port, audio ports included, so the vector covers all ports and
    // only the part from portFirstControl on is copied to control.
    lilv_plugin_get_port_ranges_float(host.plugin(), nullptr, nullptr, defaults.data());
    std::copy(defaults.begin() + portFirstControl, defaults.begin() + portCount, control);
    instance_ = lilv_plugin_instantiate(host.plugin(), rate, host.features());
    if (instance_ == nullptr) throw std::runtime_error("the plug-in did not instantiate");
    connectControls();
}

Lv2Instance::~Lv2Instance() { lilv_instance_free(instance_); }

void Lv2Instance::connectBypass() { lilv_instance_connect_port(instance_, portEnabled, &enabled); }

// The plug-in keeps these addresses, which is one reason an Lv2Instance cannot be copied.
void Lv2Instance::connectControls() {
    for (uint32_t i = 0; i < parameterCountTotal; ++i)
        lilv_instance_connect_port(instance_, portFirstControl + i, &control[i]);
}

std::vector<float> Lv2Instance::render(const std::vector<float>& in, Wiring wiring, int blockFrames,
                                       int tailFrames,
                                       const std::function<void(size_t)>& afterBlock) {
    const int channels = wiring == Wiring::monoShared ? 1 : 2;
    // Input is counted in samples, the tail in frames: 2000 stereo samples and a tail of 100 give
    // 1100 frames.
    const size_t frames =
        in.size() / static_cast<size_t>(channels) + static_cast<size_t>(tailFrames);
    std::vector<float> inBuf[2], outBuf[2];
    for (auto* v : {&inBuf[0], &inBuf[1], &outBuf[0], &outBuf[1]})
        v->assign(static_cast<size_t>(blockFrames), 0.0f);
    float* ins[2] = {inBuf[0].data(),
                     wiring == Wiring::monoShared ? inBuf[0].data() : inBuf[1].data()};
    float* outs[2] = {wiring == Wiring::inPlace ? ins[0] : outBuf[0].data(),
                      wiring == Wiring::inPlace ? ins[1] : outBuf[1].data()};
    // Each call connects its own buffers, since those of an earlier render went out of scope when
    // it returned.
    for (uint32_t c = 0; c < 2; ++c) {
        lilv_instance_connect_port(instance_, portInputLeft + c, ins[c]);
        lilv_instance_connect_port(instance_, portOutputLeft + c, outs[c]);
    }
    lilv_instance_activate(instance_);
    if (afterActivate) afterActivate();
    std::vector<float> out(frames * static_cast<size_t>(channels));
    for (size_t done = 0, block = 0; done < frames; ++block) {
        // The last block may be short: 1000 frames in blocks of 333 run as 333, 333, 333 and 1.
        const size_t n = std::min<size_t>(static_cast<size_t>(blockFrames), frames - done);
        for (int c = 0; c < channels; ++c)
            for (size_t j = 0; j < n; ++j) {
                const size_t k =
                    (done + j) * static_cast<size_t>(channels) + static_cast<size_t>(c);
                // The input is written anew for every block, which in-place wiring needs because
                // the run before overwrote it. Past the end of in it is silence, which makes the
                // tail.
                ins[c][j] = k < in.size() ? in[k] : 0.0f;
            }
        lilv_instance_run(instance_, static_cast<uint32_t>(n));
        for (int c = 0; c < channels; ++c)
            for (size_t j = 0; j < n; ++j)
                out[(done + j) * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
                    outs[c][j];
        // Compares bits, not values, so 0.0 against -0.0 counts as a difference while identical
        // NaNs do not.
        if (wiring == Wiring::monoShared && std::memcmp(outs[0], outs[1], n * sizeof(float)) != 0)
            throw std::runtime_error("mono: the two outputs differ");
        if (afterBlock) afterBlock(block);
        done += n;
    }
    lilv_instance_deactivate(instance_);
    return out;
}

// lilv calls this for each port value in a state. An unknown symbol or a value that is not the
// size of a float is skipped silently; the type is not looked at.
void Lv2Instance::setControl(const char* symbol, void* self, const void* value, uint32_t size,
                             uint32_t) {
    const uint32_t i = controlIndexOf(symbol);
    if (i < parameterCountTotal && size == sizeof(float))
        static_cast<Lv2Instance*>(self)->control[i] = *static_cast<const float*>(value);
}

// On an unknown symbol size and type stay unwritten. Otherwise the answer points into control
// itself, not at a copy.
const void* Lv2Instance::getControl(const char* symbol, void* self, uint32_t* size,
                                    uint32_t* type) {
    auto* me = static_cast<Lv2Instance*>(self);
    const uint32_t i = controlIndexOf(symbol);
    if (i >= parameterCountTotal) return nullptr;
    *size = sizeof(float);
    *type = me->host.map()->map(me->host.map()->handle, LV2_ATOM__Float);
    return &me->control[i];
}

namespace {

LilvState* presetState(LilvHost& host, const std::string& uri) {
    LilvNode* node = lilv_new_uri(host.world(), uri.c_str());
    // Loading the world reads only the bundles' manifests; the preset's own data must be loaded
    // before a state can be built from it. The caller frees the state.
    lilv_world_load_resource(host.world(), node);
    LilvState* state = lilv_state_new_from_world(host.world(), host.map(), node);
    lilv_node_free(node);
    if (state == nullptr) throw std::runtime_error("no preset " + uri);
    return state;
}

}  // namespace

void Lv2Instance::applyPreset(const std::string& uri, bool setControls,
                              const LV2_Feature* const* features) {
    LilvState* state = presetState(host, uri);
    // With no callback lilv restores the plug-in's state and leaves the port values alone, so
    // control keeps what it held.
    lilv_state_restore(state, instance_, setControls ? setControl : nullptr, this, 0,
                       features != nullptr ? features : host.features());
    lilv_state_free(state);
}

void Lv2Instance::presetControls(const std::string& uri) {
    LilvState* state = presetState(host, uri);
    // Only the port values are sent; the plug-in's own state is not restored.
    lilv_state_emit_port_values(state, setControl, this);
    lilv_state_free(state);
}

std::string Lv2Instance::saveState() {
    LilvState* state =
        lilv_state_new_from_instance(host.plugin(), instance_, host.map(), nullptr, nullptr,
                                     nullptr, nullptr, getControl, this, 0, host.features());
    if (state == nullptr) throw std::runtime_error("no state");
    char* text = lilv_state_to_string(host.world(), host.map(), host.unmap(), state,
                                      "urn:lirandomere-test:state", nullptr);
    // Copied before the free, since lilv allocated the text.
    std::string out = text ? text : "";
    lilv_free(text);
    lilv_state_free(state);
    return out;
}

void Lv2Instance::restoreState(const std::string& text) {
    LilvState* state = lilv_state_new_from_string(host.world(), host.map(), text.c_str());
    if (state == nullptr) throw std::runtime_error("unreadable state");
    // Brings back both parts of what saveState wrote: the plug-in's state, and the port values
    // through setControl into control.
    lilv_state_restore(state, instance_, setControl, this, 0, host.features());
    lilv_state_free(state);
}
