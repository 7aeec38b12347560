// A small LV2 host on the LV2 library (lilv), for the tests: it loads the built bundle (and
// nothing from the user's own LV2 folders), instantiates the plug-in with a URID map, renders
// in memory in the ways hosts connect buffers, applies presets and saves and restores state.
#pragma once

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Parameters.h"

class LilvHost {
public:
    LilvHost();
    ~LilvHost();
    // One host for the whole test program: loading the LV2 world takes a while.
    static LilvHost& shared();
    LilvHost(const LilvHost&) = delete;
    LilvHost& operator=(const LilvHost&) = delete;

    LilvWorld* world() const { return world_; }
    const LilvPlugin* plugin() const { return plugin_; }
    LV2_URID_Map* map() { return &map_; }
    LV2_URID_Unmap* unmap() { return &unmap_; }
    const LV2_Feature* const* features() const { return features_; }
    // The URIs of the plug-in's presets.
    std::vector<std::string> presetUris() const;

private:
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri);
    static const char* unmapUrid(LV2_URID_Unmap_Handle handle, LV2_URID urid);

    std::string lv2Path;
    LilvWorld* world_ = nullptr;
    const LilvPlugin* plugin_ = nullptr;
    std::vector<std::string> uris;
    LV2_URID_Map map_{this, mapUri};
    LV2_URID_Unmap unmap_{this, unmapUrid};
    LV2_Feature mapFeature{LV2_URID__map, &map_};
    LV2_Feature unmapFeature{LV2_URID__unmap, &unmap_};
    const LV2_Feature* features_[3] = {&mapFeature, &unmapFeature, nullptr};
};

// How the host hands its buffers over.
enum class Wiring {
    separate,    // two inputs, two outputs, four buffers
    inPlace,     // each output is its input's buffer
    monoShared,  // one input buffer connected to both inputs; two outputs
};

class Lv2Instance {
public:
    // The controls start at the plug-in's defaults.
    Lv2Instance(LilvHost& host, double sampleRate);
    ~Lv2Instance();
    Lv2Instance(const Lv2Instance&) = delete;
    Lv2Instance& operator=(const Lv2Instance&) = delete;

    float control[parameterCountTotal];
    // The bypass port, left unconnected (the plug-in then processes) until connectBypass.
    float enabled = 1.0f;
    void connectBypass();
    // When set, render calls it between activate and the first run (a host may connect ports
    // and write their values only then).
    std::function<void()> afterActivate;
    LilvInstance* instance() const { return instance_; }

    // Activates, runs in (interleaved, 1 or 2 channels as wiring says) and tailFrames of
    // silence in blocks, deactivates; answers the output interleaved like the input (mono:
    // output 0, after checking that output 1 equals it). afterBlock, when given, runs after
    // each block with the block's number (from 0), before the next one.
    std::vector<float> render(const std::vector<float>& in, Wiring wiring, int blockFrames,
                              int tailFrames,
                              const std::function<void(size_t block)>& afterBlock = {});
    // lilv's own preset application: the preset's state, and its control values unless the
    // host sets those later itself (presetControls). features: the host's when null.
    void applyPreset(const std::string& uri, bool setControls = true,
                     const LV2_Feature* const* features = nullptr);
    void presetControls(const std::string& uri);
    // The instance's state as a host keeps it in a project (Turtle text), and back.
    std::string saveState();
    void restoreState(const std::string& text);

private:
    void connectControls();
    static void setControl(const char* symbol, void* self, const void* value, uint32_t size,
                           uint32_t type);
    static const void* getControl(const char* symbol, void* self, uint32_t* size, uint32_t* type);

    LilvHost& host;
    double rate;
    LilvInstance* instance_ = nullptr;
};
