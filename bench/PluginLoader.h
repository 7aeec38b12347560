// A minimal host for measuring: loads the plug-in module with dlopen, calls main with its own
// callback and drives the one effect through the descriptor's entries and operation numbers,
// as any host does. Single-threaded: every call comes from the benchmark's thread.
#pragma once

#include "host/PluginDescriptor.h"

#include <cstdint>
#include <memory>
#include <string>

class PluginLoader {
public:
    // [bench thread] Loads the module at path and creates one effect; null with error set
    // when the module, its main or the effect is missing.
    static std::unique_ptr<PluginLoader> open(const std::string& path, std::string& error);
    // [bench thread] Switches the effect off if it runs, closes it, then unloads the module.
    ~PluginLoader();
    PluginLoader(const PluginLoader&) = delete;
    PluginLoader& operator=(const PluginLoader&) = delete;

    // [bench thread] Program and parameter writes, through the dispatcher and the entry.
    void selectProgram(int32_t index);
    void setParameter(int32_t index, float value);

    // [bench thread] Switches on for a rate, block size and 1 or 2 channels; the callback
    // reports the second input as linked only for 2.
    void start(float sampleRate, int32_t blockFrames, int32_t channels);
    void stop();

    // [bench thread] One block through the replacing entry.
    void processReplace(float* const* inputs, float* const* outputs, int32_t frames) {
        descriptor_->processReplaceEntry(descriptor_, const_cast<float**>(inputs),
                                         const_cast<float**>(outputs), frames);
    }

    // What the callback answers for this effect.
    float sampleRate() const { return sampleRate_; }
    int32_t blockFrames() const { return blockFrames_; }
    int32_t channels() const { return channels_; }

private:
    PluginLoader() = default;
    int32_t dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer, float opt);

    void* module_ = nullptr;
    PluginDescriptor* descriptor_ = nullptr;
    float sampleRate_ = 44100.0f;
    int32_t blockFrames_ = 512;
    int32_t channels_ = 2;
    bool running_ = false;
};

// [bench thread] lirandomere.so beside the running executable.
std::string defaultPluginPath();
