/*
 * Runs a plug-in from a shared library inside this process. load() opens the module, checks the
 * descriptor its entry point returns, registers it and opens the effect; later calls go through
 * the descriptor's function pointers. In the other direction the plug-in calls answerRequest,
 * which finds the host through two lists kept in step. Processing belongs between start() and
 * stop(), and the destructor stops, closes and unregisters.
 */
#include "tools/PluginHost.h"

#include "tools/HostOpcodes.h"
#include "tools/ToolError.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

// Declared outside the unnamed namespace, where its definition also stands; declared inside, it
// would be a different function.
int32_t noteEditorRequest(PluginHost& host, int32_t request);

namespace {

// Text answers arrive without a length; a generous buffer, zero-filled, always terminated.
constexpr size_t textBufferSize = 512;
// Counts beyond these are not a plug-in this host can drive sensibly.
constexpr int32_t maxSaneCount = 4096;

// The effects alive in this process, so the plain callback can find the host of a descriptor.
std::vector<PluginHost*>& liveHosts() {
    static std::vector<PluginHost*> hosts;
    return hosts;
}
std::vector<PluginDescriptor*>& liveDescriptors() {
    static std::vector<PluginDescriptor*> descriptors;
    return descriptors;
}

// Gives null for a descriptor not registered yet, as during the plug-in's entry call.
PluginHost* hostOf(PluginDescriptor* descriptor) {
    auto& ds = liveDescriptors();
    auto it = std::find(ds.begin(), ds.end(), descriptor);
    return it == ds.end() ? nullptr : liveHosts()[static_cast<size_t>(it - ds.begin())];
}

// [audio or main thread] Answers the plug-in's requests; unknown ones get 0.
extern "C" int32_t answerRequest(PluginDescriptor* descriptor, int32_t request, int32_t index,
                                 int32_t value, void*, float) {
    // Answered before the lookup, because a plug-in may ask for the version inside its entry
    // point, when no host is registered.
    if (request == reqVersion) return hostVersionAnswer;
    PluginHost* host = hostOf(descriptor);
    if (host == nullptr) return 0;
    switch (request) {
    case reqLinked:
        // 0 means "linked": the second input carries signal only in a stereo run.
        if (value == 0 && index == 1) return host->channels() == 2 ? 0 : 1;
        return 0;
    case reqParameterChanged:
    case reqEditStart:
    case reqEditEnd: return noteEditorRequest(*host, request);
    // The plug-in gets whole hertz; a fraction is cut off.
    case reqSampleRate: return static_cast<int32_t>(host->sampleRate());
    case reqBlockFrames: return host->blockFrames();
    default: return 0;
    }
}

} // namespace

// [any thread] Counts what the editor reports; the host keeps no other record of it.
int32_t noteEditorRequest(PluginHost& host, int32_t request) {
    switch (request) {
    case reqEditStart: ++host.editsBegun_; return 1;
    case reqEditEnd: ++host.editsEnded_; return 1;
    default: ++host.parameterChanges_; return 0;
    }
}

std::unique_ptr<PluginHost> PluginHost::load(const std::string& path) {
    std::unique_ptr<PluginHost> host(new PluginHost());
    // Clears an older error, so the message read below belongs to this dlopen.
    dlerror();
    host->module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (host->module_ == nullptr) {
        const char* why = dlerror();
        throw processingError("cannot load plug-in " + path + ": " + (why ? why : "unknown error"));
    }
    auto entry = reinterpret_cast<PluginMainEntry>(dlsym(host->module_, "main"));
    if (entry == nullptr) throw processingError("not a plug-in (no entry point): " + path);
    PluginDescriptor* d = entry(answerRequest);
    if (d == nullptr) throw processingError("the plug-in refused to start: " + path);
    // The replacing entry is not required here; canReplace() tells whether it can be used.
    if (d->signature != codeSignature || d->dispatchEntry == nullptr ||
        d->processAddEntry == nullptr || d->changeParameterEntry == nullptr ||
        d->parameterValueEntry == nullptr)
        throw processingError("the plug-in's descriptor is not valid: " + path);
    if (d->programCount < 0 || d->programCount > maxSaneCount || d->parameterCount < 0 ||
        d->parameterCount > maxSaneCount || d->inputCount < 0 || d->outputCount < 0)
        throw processingError("the plug-in reports impossible counts: " + path);
    // Set only after the checks, so a throw above leaves it null and the destructor sends nothing
    // to a rejected plug-in. Registration comes before opOpen, as the plug-in may send requests
    // while it opens.
    host->descriptor_ = d;
    liveHosts().push_back(host.get());
    liveDescriptors().push_back(d);
    host->dispatch(opOpen, 0, 0, nullptr, 0.0f);
    return host;
}

PluginHost::~PluginHost() {
    if (descriptor_ != nullptr) {
        if (running_) stop();
        // Sent while the descriptor is still listed, so requests made during closing find their
        // host.
        dispatch(opClose, 0, 0, nullptr, 0.0f);
        auto& ds = liveDescriptors();
        auto it = std::find(ds.begin(), ds.end(), descriptor_);
        if (it != ds.end()) {
            // The host goes first, because its position comes from the iterator that the next
            // erase makes invalid.
            liveHosts().erase(liveHosts().begin() + (it - ds.begin()));
            ds.erase(it);
        }
    }
    // The module stays mapped: a plug-in may leave handlers behind that run at process exit.
}

bool PluginHost::canReplace() const {
    return (descriptor_->propertyFlags & flagReplace) != 0 &&
           descriptor_->processReplaceEntry != nullptr;
}

bool PluginHost::hasChunks() const { return (descriptor_->propertyFlags & flagChunks) != 0; }

int32_t PluginHost::dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer,
                             float opt) {
    return descriptor_->dispatchEntry(descriptor_, opcode, index, value, pointer, opt);
}

std::string PluginHost::askText(int32_t opcode, int32_t index) {
    char text[textBufferSize] = {};
    dispatch(opcode, index, 0, text, 0.0f);
    text[textBufferSize - 1] = '\0';
    return text;
}

std::string PluginHost::effectName() { return askText(opEffectName, 0); }
std::string PluginHost::vendorName() { return askText(opVendorName, 0); }

std::string PluginHost::programNameAt(int index) {
    char text[textBufferSize] = {};
    // Unlike askText, this heeds the plug-in's result: 0 means there is no such name and gives an
    // empty string.
    if (dispatch(opProgramNameAt, index, 0, text, 0.0f) == 0) return {};
    text[textBufferSize - 1] = '\0';
    return text;
}

int PluginHost::currentProgram() { return dispatch(opCurrentProgram, 0, 0, nullptr, 0.0f); }

// The program number travels as the value here, but as the index in programNameAt.
void PluginHost::selectProgram(int index) { dispatch(opSelectProgram, 0, index, nullptr, 0.0f); }

std::string PluginHost::parameterName(int index) { return askText(opParameterName, index); }
std::string PluginHost::parameterText(int index) { return askText(opParameterText, index); }
std::string PluginHost::parameterUnit(int index) { return askText(opParameterUnit, index); }

float PluginHost::parameterValue(int index) {
    return descriptor_->parameterValueEntry(descriptor_, index);
}

void PluginHost::setParameter(int index, float value) {
    descriptor_->changeParameterEntry(descriptor_, index, value);
}

std::vector<uint8_t> PluginHost::saveChunk(bool oneProgram) {
    void* data = nullptr;
    int32_t size = dispatch(opSaveChunk, oneProgram ? 1 : 0, 0, &data, 0.0f);
    if (size <= 0 || data == nullptr) return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The memory belongs to the plug-in, so the bytes are copied out before it can reuse or free
    // them.
    return std::vector<uint8_t>(bytes, bytes + size);
}

bool PluginHost::loadChunk(const std::vector<uint8_t>& bytes, bool oneProgram) {
    // The plug-in only reads the bytes, but the interface passes a plain pointer.
    std::vector<uint8_t> copy(bytes);
    return dispatch(opLoadChunk, oneProgram ? 1 : 0, static_cast<int32_t>(copy.size()),
                    copy.empty() ? nullptr : copy.data(), 0.0f) != 0;
}

void PluginHost::start(double sampleRate, int blockFrames, int channels) {
    // Rate and block size are sent only while processing is off, so a running effect is stopped
    // first.
    if (running_) stop();
    // Stored before the calls below: if the plug-in asks for the rate or block size during them,
    // answerRequest gives the new values.
    sampleRate_ = sampleRate;
    blockFrames_ = blockFrames;
    channels_ = channels;
    dispatch(opSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    dispatch(opBlockFrames, 0, blockFrames, nullptr, 0.0f);
    dispatch(opActivation, 0, 1, nullptr, 0.0f);
    running_ = true;
}

void PluginHost::stop() {
    dispatch(opActivation, 0, 0, nullptr, 0.0f);
    running_ = false;
}

// Replacing needs canReplace() to be true, since load() accepts a plug-in whose replacing entry is
// null.
void PluginHost::process(float** inputs, float** outputs, int frames, bool replacing) {
    ProcessEntry entry = replacing ? descriptor_->processReplaceEntry : descriptor_->processAddEntry;
    entry(descriptor_, inputs, outputs, frames);
}
