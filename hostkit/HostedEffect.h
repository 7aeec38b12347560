// One effect made by a plug-in library's main and driven through its descriptor by the
// numbers of the interface headers alone, as any host drives it. Every request the plug-in
// sends reaches this effect's answer: from any thread, and also while main runs, before the
// descriptor is known. Any number of effects may be alive at once.
#pragma once

#include "host/EffectOpcode.h"
#include "host/PluginDescriptor.h"
#include "hostkit/HostVersion.h"
#include "hostkit/PluginLibrary.h"
#include "hostkit/PluginRequest.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// How the callback reaches one effect's answer (defined beside the callback).
struct RequestRoute;

class HostedEffect {
public:
    // Computes the answer to one request. It runs outside every lock of this library and may
    // call back into the plug-in.
    using Answer = std::function<int32_t(const PluginRequest&)>;

    // Text answers arrive without a length: this buffer is far larger than any of them.
    static constexpr int textBufferSize = 4096;
    // Counts beyond this are not a plug-in a host can drive sensibly.
    static constexpr int32_t mostCount = 4096;

    // [ui] Calls the library's main. Requests go to answer, or to plainAnswer without one.
    // descriptor() is null when main answered null.
    explicit HostedEffect(std::shared_ptr<PluginLibrary> library, Answer answer = {});
    // [ui] Switches the effect off if start left it on, then closes it.
    virtual ~HostedEffect();
    HostedEffect(const HostedEffect&) = delete;
    HostedEffect& operator=(const HostedEffect&) = delete;

    PluginDescriptor* descriptor() const { return descriptor_; }
    const PluginLibrary& library() const { return *library_; }
    // What makes the descriptor unusable for a host (signature, entries, counts), or empty.
    static std::string descriptorProblem(const PluginDescriptor& descriptor);

    // Counts and flags of the descriptor; 0 and false once closed.
    int programCount() const { return descriptor_ ? descriptor_->programCount : 0; }
    int parameterCount() const { return descriptor_ ? descriptor_->parameterCount : 0; }
    int inputCount() const { return descriptor_ ? descriptor_->inputCount : 0; }
    int outputCount() const { return descriptor_ ? descriptor_->outputCount : 0; }
    // The replacing flag is set and the replacing entry is there.
    bool canReplace() const;
    bool hasChunks() const;

    // [ui] The dispatcher; opClose closes (see close). Once closed every entry does nothing
    // and answers 0.
    int32_t dispatch(int32_t opcode, int32_t index = 0, int32_t value = 0, void* pointer = nullptr,
                     float opt = 0.0f);
    // [ui] Sends opClose and forgets the descriptor; its answer (0 when already closed).
    int32_t close();

    // [audio] One block; inputs and outputs are channel pointers of frames samples each.
    void processAdd(float** inputs, float** outputs, int32_t frames);
    void processReplace(float** inputs, float** outputs, int32_t frames);
    void process(float** inputs, float** outputs, int32_t frames, bool replacing);
    // [any] The parameter entries.
    void setParameter(int32_t index, float value);
    float parameterValue(int32_t index);

    // [ui] The text an opcode writes into a buffer first filled with fill; when the plug-in
    // writes no terminating zero the text is as long as the buffer.
    std::string text(int32_t opcode, int32_t index = 0, char fill = 0);
    std::string effectName() { return text(opEffectName); }
    std::string vendorName() { return text(opVendorName); }
    std::string parameterName(int32_t index) { return text(opParameterName, index); }
    std::string parameterText(int32_t index) { return text(opParameterText, index); }
    std::string parameterUnit(int32_t index) { return text(opParameterUnit, index); }
    std::string programNameAt(int32_t index, char fill = 0);
    int32_t currentProgram();
    void selectProgram(int32_t index);
    void renameProgram(const std::string& name);

    // [ui] A copy of the plug-in's chunk (one program or the whole bank); empty when it offers
    // none. withoutData, when given, tells whether a size was announced without its data.
    std::vector<uint8_t> saveChunk(bool oneProgram, bool* withoutData = nullptr);
    // [ui] True when the plug-in took the chunk; it gets a copy this host owns.
    bool loadChunk(const std::vector<uint8_t>& bytes, bool oneProgram);

    // [ui] Rate, block size, then switched on; the plain answers report input 1 as linked
    // only for 2 channels. stop switches off again.
    void start(float sampleRate, int32_t blockFrames, int32_t channels);
    // A truth value is not a channel count (true would start a mono run).
    void start(float sampleRate, int32_t blockFrames, bool stereo) = delete;
    void stop();
    bool running() const { return running_; }
    float sampleRate() const { return sampleRate_.load(); }
    int32_t blockFrames() const { return blockFrames_.load(); }
    int32_t channels() const { return channels_.load(); }

    // [any] What a plain host answers: its version, the rate and block size of the last start,
    // whether input 1 carries signal; 0 to everything else.
    int32_t plainAnswer(const PluginRequest& request) const;

protected:
    // Drops a descriptor that must not be called, without closing it.
    void forget();

private:
    std::shared_ptr<PluginLibrary> library_;
    std::shared_ptr<RequestRoute> route;
    PluginDescriptor* descriptor_ = nullptr;
    std::atomic<float> sampleRate_{44100.0f};
    std::atomic<int32_t> blockFrames_{512};
    std::atomic<int32_t> channels_{2};
    bool running_ = false;
};
