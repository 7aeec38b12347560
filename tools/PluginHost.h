// One loaded plug-in and the one effect it made, driven through the descriptor exactly as any
// host drives it: dlopen, main, then opcodes by number. Single-threaded: every call comes from
// the thread that loaded it.
#pragma once

#include "host/PluginDescriptor.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PluginHost {
public:
    // [main thread] Loads the module at path and creates its effect; throws ToolError.
    static std::unique_ptr<PluginHost> load(const std::string& path);
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    int programCount() const { return descriptor_->programCount; }
    int parameterCount() const { return descriptor_->parameterCount; }
    int inputCount() const { return descriptor_->inputCount; }
    int outputCount() const { return descriptor_->outputCount; }
    bool canReplace() const;
    bool hasChunks() const;

    // [any thread] What the plug-in's editor told the host: edits begun and ended (requests 43
    // and 44) and parameter changes it reported (request 0), counted since loading.
    int editsBegun() const { return editsBegun_.load(); }
    int editsEnded() const { return editsEnded_.load(); }
    int parameterChanges() const { return parameterChanges_.load(); }

    std::string effectName();
    std::string vendorName();
    std::string programNameAt(int index);
    int currentProgram();
    void selectProgram(int index);

    std::string parameterName(int index);
    std::string parameterText(int index);
    std::string parameterUnit(int index);
    float parameterValue(int index);
    void setParameter(int index, float value);

    // A copy of the plug-in's chunk (one program or the whole bank); empty when it offers none.
    std::vector<uint8_t> saveChunk(bool oneProgram);
    // True when the plug-in took the chunk.
    bool loadChunk(const std::vector<uint8_t>& bytes, bool oneProgram);

    // Switches the effect on for a rate, block size and channel count (1 or 2); off again in stop.
    void start(double sampleRate, int blockFrames, int channels);
    void stop();
    // One block; inputs and outputs must be distinct buffers of frames samples each.
    void process(float** inputs, float** outputs, int frames, bool replacing);

    // [main thread] Any dispatcher operation by number, for a command that speaks one this
    // class does not wrap (the editor's, for one).
    int32_t dispatchOpcode(int32_t opcode, int32_t index, int32_t value, void* pointer, float opt) {
        return dispatch(opcode, index, value, pointer, opt);
    }
    bool hasEditor() const { return (descriptor_->propertyFlags & flagEditor) != 0; }

    // What the callback answers; read by the static callback.
    double sampleRate() const { return sampleRate_; }
    int blockFrames() const { return blockFrames_; }
    int channels() const { return channels_; }

private:
    friend int32_t noteEditorRequest(PluginHost& host, int32_t request);
    PluginHost() = default;
    std::string askText(int32_t opcode, int32_t index);
    int32_t dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer, float opt);

    void* module_ = nullptr;
    PluginDescriptor* descriptor_ = nullptr;
    double sampleRate_ = 44100.0;
    int blockFrames_ = 512;
    int channels_ = 2;
    bool running_ = false;
    std::atomic<int> editsBegun_{0}, editsEnded_{0}, parameterChanges_{0};
};
