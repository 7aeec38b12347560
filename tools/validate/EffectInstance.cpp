#include "tools/validate/EffectInstance.h"

#include "tools/validate/CheckFailure.h"
#include "tools/validate/PluginModule.h"

#include <cstring>
#include <mutex>

namespace {

// Opcodes and requests by number: the validator speaks only the binary interface.
constexpr int32_t opCloseNumber = 1;
constexpr int32_t opSelectProgramNumber = 2;
constexpr int32_t opCurrentProgramNumber = 3;
constexpr int32_t opRenameProgramNumber = 4;
constexpr int32_t opSampleRateNumber = 10;
constexpr int32_t opBlockFramesNumber = 11;
constexpr int32_t opActivationNumber = 12;
constexpr int32_t opSaveChunkNumber = 23;
constexpr int32_t opLoadChunkNumber = 24;
constexpr int32_t opProgramNameAtNumber = 29;
constexpr int32_t reqVersionNumber = 1;
constexpr int32_t reqLinkedNumber = 4;
constexpr int32_t hostVersion = 2400;
// Limits past which the record cannot be a real descriptor.
constexpr int32_t mostPrograms = 4096;
constexpr int32_t mostParameters = 4096;

// Which effects run in mono: the callback is one plain function, shared by every instance.
constexpr int slotCount = 256;
struct MonoSlot {
    PluginDescriptor* descriptor;
    bool mono;
};
std::mutex slotsMutex;
MonoSlot slots[slotCount];

void setMono(PluginDescriptor* d, bool mono) {
    std::lock_guard<std::mutex> guard(slotsMutex);
    for (MonoSlot& s : slots)
        if (s.descriptor == d) {
            s.mono = mono;
            return;
        }
    for (MonoSlot& s : slots)
        if (s.descriptor == nullptr) {
            s = {d, mono};
            return;
        }
}

void forget(PluginDescriptor* d) {
    std::lock_guard<std::mutex> guard(slotsMutex);
    for (MonoSlot& s : slots)
        if (s.descriptor == d) s = {nullptr, false};
}

bool isMono(PluginDescriptor* d) {
    std::lock_guard<std::mutex> guard(slotsMutex);
    for (const MonoSlot& s : slots)
        if (s.descriptor == d) return s.mono;
    return false;
}

extern "C" int32_t validatorCallback(PluginDescriptor* d, int32_t request, int32_t, int32_t,
                                     void*, float) {
    if (request == reqVersionNumber) return hostVersion;
    // 0 means connected.
    if (request == reqLinkedNumber) return isMono(d) ? 1 : 0;
    return 0;
}

} // namespace

EffectInstance::EffectInstance(const PluginModule& module) {
    descriptor_ = module.mainEntry()(validatorCallback);
    if (descriptor_ == nullptr) throw CheckFailure("main answered null");
    const PluginDescriptor& d = *descriptor_;
    if (d.signature != codeSignature || d.dispatchEntry == nullptr ||
        d.processAddEntry == nullptr || d.changeParameterEntry == nullptr ||
        d.parameterValueEntry == nullptr || d.programCount < 0 || d.programCount > mostPrograms ||
        d.parameterCount < 0 || d.parameterCount > mostParameters) {
        descriptor_ = nullptr;
        throw CheckFailure("main answered a record that is not a usable descriptor");
    }
    if ((d.propertyFlags & flagReplace) != 0 && d.processReplaceEntry == nullptr) {
        descriptor_ = nullptr;
        throw CheckFailure("the descriptor announces replacing but has no replacing entry");
    }
}

EffectInstance::~EffectInstance() { close(); }

int32_t EffectInstance::dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer,
                                 float opt) {
    return descriptor_->dispatchEntry(descriptor_, opcode, index, value, pointer, opt);
}

void EffectInstance::close() {
    if (descriptor_ == nullptr) return;
    PluginDescriptor* d = descriptor_;
    descriptor_ = nullptr;
    d->dispatchEntry(d, opCloseNumber, 0, 0, nullptr, 0.0f);
    forget(d);
}

void EffectInstance::start(float sampleRate, int blockFrames, bool stereo) {
    setMono(descriptor_, !stereo);
    dispatch(opSampleRateNumber, 0, 0, nullptr, sampleRate);
    dispatch(opBlockFramesNumber, 0, blockFrames);
    dispatch(opActivationNumber, 0, 1);
}

void EffectInstance::stop() { dispatch(opActivationNumber, 0, 0); }

void EffectInstance::process(float** inputs, float** outputs, int frames, bool replacing) {
    if (replacing)
        descriptor_->processReplaceEntry(descriptor_, inputs, outputs, frames);
    else
        descriptor_->processAddEntry(descriptor_, inputs, outputs, frames);
}

void EffectInstance::setParameter(int index, float value) {
    descriptor_->changeParameterEntry(descriptor_, index, value);
}

float EffectInstance::parameter(int index) {
    return descriptor_->parameterValueEntry(descriptor_, index);
}

std::string EffectInstance::text(int32_t opcode, int32_t index, char fill) {
    char buffer[textBufferSize];
    std::memset(buffer, fill, sizeof buffer);
    dispatch(opcode, index, 0, buffer);
    return std::string(buffer, strnlen(buffer, sizeof buffer));
}

std::string EffectInstance::programNameAt(int index, char fill) {
    char buffer[textBufferSize];
    std::memset(buffer, fill, sizeof buffer);
    dispatch(opProgramNameAtNumber, index, 0, buffer);
    return std::string(buffer, strnlen(buffer, sizeof buffer));
}

int EffectInstance::currentProgram() { return dispatch(opCurrentProgramNumber); }

void EffectInstance::selectProgram(int index) { dispatch(opSelectProgramNumber, 0, index); }

void EffectInstance::renameProgram(const std::string& name) {
    std::vector<char> copy(name.begin(), name.end());
    copy.push_back('\0');
    dispatch(opRenameProgramNumber, 0, 0, copy.data());
}

std::vector<uint8_t> EffectInstance::saveChunk(bool oneProgram) {
    void* data = nullptr;
    int32_t size = dispatch(opSaveChunkNumber, oneProgram ? 1 : 0, 0, &data);
    if (size <= 0) return {};
    if (data == nullptr) throw CheckFailure("a chunk of " + std::to_string(size) +
                                            " bytes was announced without its data");
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

bool EffectInstance::loadChunk(const std::vector<uint8_t>& bytes, bool oneProgram) {
    // A host hands over a copy it owns; an empty chunk still gets a valid pointer.
    std::vector<uint8_t> copy(bytes);
    uint8_t dummy = 0;
    return dispatch(opLoadChunkNumber, oneProgram ? 1 : 0, static_cast<int32_t>(copy.size()),
                    copy.empty() ? &dummy : copy.data()) != 0;
}
