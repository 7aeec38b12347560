// One effect made by the plug-in's main, driven through its descriptor by opcode number:
// the validator's host side. The callback answers as a plain host does: a version, the sample
// rate the validator set, and whether the second input is connected.
#pragma once

#include "host/PluginDescriptor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PluginModule;

class EffectInstance {
public:
    // [any thread] Calls main; throws CheckFailure when it answers null or a record that is
    // not a descriptor.
    explicit EffectInstance(const PluginModule& module);
    // Closes the effect with opcode 1 unless close() already did.
    ~EffectInstance();
    EffectInstance(const EffectInstance&) = delete;
    EffectInstance& operator=(const EffectInstance&) = delete;

    PluginDescriptor* descriptor() const { return descriptor_; }
    int programCount() const { return descriptor_->programCount; }
    int parameterCount() const { return descriptor_->parameterCount; }
    bool canReplace() const { return (descriptor_->propertyFlags & flagReplace) != 0; }

    int32_t dispatch(int32_t opcode, int32_t index = 0, int32_t value = 0, void* pointer = nullptr,
                     float opt = 0.0f);
    void close();

    // Sample rate and block size, then switched on; the callback reports the second input as
    // connected only in stereo.
    void start(float sampleRate, int blockFrames, bool stereo);
    void stop();
    // Two input and two output channel pointers; frames samples in each.
    void process(float** inputs, float** outputs, int frames, bool replacing);

    void setParameter(int index, float value);
    float parameter(int index);
    // The text an opcode writes into a 4 KiB buffer first filled with fill; when the plug-in
    // writes no terminating zero the result is as long as the buffer.
    std::string text(int32_t opcode, int32_t index, char fill = 0);
    std::string programNameAt(int index, char fill = 0);
    int currentProgram();
    void selectProgram(int index);
    void renameProgram(const std::string& name);

    // A copy of the chunk the effect hands out; throws CheckFailure for a size without data.
    std::vector<uint8_t> saveChunk(bool oneProgram);
    bool loadChunk(const std::vector<uint8_t>& bytes, bool oneProgram);

    static constexpr int textBufferSize = 4096;

private:
    PluginDescriptor* descriptor_ = nullptr;
};
