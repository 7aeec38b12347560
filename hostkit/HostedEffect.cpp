/*
 * Runs a library's main to make one effect and afterwards reaches it only through the descriptor
 * main returned. Calls go out through the descriptor's entries; requests come back through one
 * shared callback, which looks the descriptor up in a locked table and hands the request to that
 * effect's answer. The constructor enters the descriptor in the table, and close or forget takes
 * it out. Both also clear the descriptor, which is tested before each outgoing call, so later
 * calls send nothing.
 */
#include "hostkit/HostedEffect.h"

#include "host/HostRequest.h"

#include <cstring>
#include <map>
#include <mutex>

// What the callback needs to reach an effect's answer. Shared, so that a request arriving on
// another thread while the effect closes still finds a live answer.
struct RequestRoute {
    // Set by the constructor before main runs and not replaced afterwards, so the callback can
    // read it without a lock.
    HostedEffect::Answer answer;
};

namespace {

// Which route answers which descriptor. While main runs the effect has no descriptor yet (its
// first request even passes null), so requests then go to the route of the effect that is
// opening; a descriptor first seen then is bound to that route.
std::mutex routesMutex;
std::map<PluginDescriptor*, std::shared_ptr<RequestRoute>>& routes() {
    static std::map<PluginDescriptor*, std::shared_ptr<RequestRoute>> table;
    return table;
}
std::shared_ptr<RequestRoute> openingRoute;
// One main at a time, so that one opening route is enough.
std::recursive_mutex openMutex;

// The route is returned as a shared pointer, so the caller's copy keeps it alive after the lock is
// released, even if forgetRoute erases the entry meanwhile.
std::shared_ptr<RequestRoute> routeOf(PluginDescriptor* descriptor) {
    std::lock_guard<std::mutex> lock(routesMutex);
    auto found = routes().find(descriptor);
    if (found != routes().end()) return found->second;
    // Null is never bound: it names no particular effect, and an entry for it could send a later
    // effect's first request to this route.
    if (openingRoute != nullptr && descriptor != nullptr) routes()[descriptor] = openingRoute;
    return openingRoute;
}

// [any] The one callback every effect of this library is given.
extern "C" int32_t hostkitCallback(PluginDescriptor* descriptor, int32_t request, int32_t index,
                                   int32_t value, void* pointer, float opt) {
    std::shared_ptr<RequestRoute> route = routeOf(descriptor);
    // A descriptor that is neither in the table nor covered by an opening effect gets the bare
    // minimum: 2400 to the version request, 0 to the rest.
    if (route == nullptr) return request == reqVersion ? hostVersionAnswer : 0;
    // routesMutex is already free here, so the answer may send further calls or requests without
    // locking itself out.
    return route->answer({descriptor, request, index, value, pointer, opt});
}

void forgetRoute(PluginDescriptor* descriptor) {
    std::lock_guard<std::mutex> lock(routesMutex);
    routes().erase(descriptor);
}

}  // namespace

HostedEffect::HostedEffect(std::shared_ptr<PluginLibrary> library, Answer answer)
    : library_(std::move(library)),
      route(std::make_shared<RequestRoute>()) {
    if (answer)
        route->answer = std::move(answer);
    else
        route->answer = [this](const PluginRequest& request) { return plainAnswer(request); };
    if (library_ == nullptr || library_->mainEntry() == nullptr) return;
    // Recursive because an answer given during main may construct another HostedEffect on the same
    // thread. Other threads wait here until this main has returned.
    std::lock_guard<std::recursive_mutex> opening(openMutex);
    std::shared_ptr<RequestRoute> outer;
    {
        std::lock_guard<std::mutex> lock(routesMutex);
        // Kept for the nested case: when effect B is opened from inside A's main, A's route must
        // be back in place for the rest of A's requests.
        outer = openingRoute;
        openingRoute = route;
    }
    // Called without routesMutex, because main sends requests and routeOf takes that mutex, which
    // is not recursive.
    PluginDescriptor* result = library_->mainEntry()(hostkitCallback);
    {
        std::lock_guard<std::mutex> lock(routesMutex);
        openingRoute = outer;
        // Requests sent during main may have bound other descriptors to this route.
        for (auto it = routes().begin(); it != routes().end();) {
            // Only the returned descriptor may keep this route. When main answers null, every
            // binding made to the route goes, since no key in the table is null.
            if (it->second == route && it->first != result)
                it = routes().erase(it);
            else
                ++it;
        }
        if (result != nullptr) routes()[result] = route;
    }
    descriptor_ = result;
}

// The order matters: stop has to reach the effect through the descriptor, which close clears.
HostedEffect::~HostedEffect() {
    if (running_) stop();
    close();
}

std::string HostedEffect::descriptorProblem(const PluginDescriptor& d) {
    // The signature comes first, since without it the other fields cannot be taken for what they
    // claim to be.
    if (d.signature != codeSignature) return "its signature is not that of a descriptor";
    if (d.dispatchEntry == nullptr || d.processAddEntry == nullptr ||
        d.changeParameterEntry == nullptr || d.parameterValueEntry == nullptr)
        return "an entry is missing";
    if ((d.propertyFlags & flagReplace) != 0 && d.processReplaceEntry == nullptr)
        return "it announces replacing but has no replacing entry";
    // Programs and parameters may number 0 to 4096, so 4097 is refused; inputs and outputs have
    // only the lower limit.
    if (d.programCount < 0 || d.programCount > mostCount || d.parameterCount < 0 ||
        d.parameterCount > mostCount || d.inputCount < 0 || d.outputCount < 0)
        return "its counts are impossible";
    return {};
}

bool HostedEffect::canReplace() const {
    return descriptor_ != nullptr && (descriptor_->propertyFlags & flagReplace) != 0 &&
           descriptor_->processReplaceEntry != nullptr;
}

bool HostedEffect::hasChunks() const {
    return descriptor_ != nullptr && (descriptor_->propertyFlags & flagChunks) != 0;
}

int32_t HostedEffect::dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer,
                               float opt) {
    // Routed through close so that the descriptor is also cleared and its route dropped; sending
    // opClose directly would leave both behind.
    if (opcode == opClose) return close();
    if (descriptor_ == nullptr) return 0;
    return descriptor_->dispatchEntry(descriptor_, opcode, index, value, pointer, opt);
}

int32_t HostedEffect::close() {
    if (descriptor_ == nullptr) return 0;
    PluginDescriptor* closing = descriptor_;
    // Cleared before the call, so that an answer which calls back during opClose finds the effect
    // closed, and a second close answers 0 instead of sending opClose twice.
    descriptor_ = nullptr;
    running_ = false;
    const int32_t answer = closing->dispatchEntry(closing, opClose, 0, 0, nullptr, 0.0f);
    // Dropped only after opClose has returned, so that requests sent while closing still reach
    // this effect's answer.
    forgetRoute(closing);
    return answer;
}

void HostedEffect::forget() {
    if (descriptor_ != nullptr) forgetRoute(descriptor_);
    descriptor_ = nullptr;
}

void HostedEffect::processAdd(float** inputs, float** outputs, int32_t frames) {
    if (descriptor_ != nullptr) descriptor_->processAddEntry(descriptor_, inputs, outputs, frames);
}

void HostedEffect::processReplace(float** inputs, float** outputs, int32_t frames) {
    if (descriptor_ != nullptr && descriptor_->processReplaceEntry != nullptr)
        descriptor_->processReplaceEntry(descriptor_, inputs, outputs, frames);
}

void HostedEffect::process(float** inputs, float** outputs, int32_t frames, bool replacing) {
    if (replacing)
        processReplace(inputs, outputs, frames);
    else
        processAdd(inputs, outputs, frames);
}

void HostedEffect::setParameter(int32_t index, float value) {
    if (descriptor_ != nullptr) descriptor_->changeParameterEntry(descriptor_, index, value);
}

float HostedEffect::parameterValue(int32_t index) {
    return descriptor_ != nullptr ? descriptor_->parameterValueEntry(descriptor_, index) : 0.0f;
}

std::string HostedEffect::text(int32_t opcode, int32_t index, char fill) {
    char buffer[textBufferSize];
    std::memset(buffer, fill, sizeof buffer);
    dispatch(opcode, index, 0, buffer);
    // strnlen stops at the buffer's end, so text without a terminating zero is not read past its
    // 4096 bytes.
    return std::string(buffer, strnlen(buffer, sizeof buffer));
}

std::string HostedEffect::programNameAt(int32_t index, char fill) {
    return text(opProgramNameAt, index, fill);
}

int32_t HostedEffect::currentProgram() { return dispatch(opCurrentProgram); }

// The program number travels in value, not in index, which stays 0.
void HostedEffect::selectProgram(int32_t index) { dispatch(opSelectProgram, 0, index); }

void HostedEffect::renameProgram(const std::string& name) {
    // The interface takes a writable pointer and no length, hence a private copy with its own
    // terminating zero.
    std::vector<char> copy(name.begin(), name.end());
    copy.push_back('\0');
    dispatch(opRenameProgram, 0, 0, copy.data());
}

std::vector<uint8_t> HostedEffect::saveChunk(bool oneProgram, bool* withoutData) {
    void* data = nullptr;
    // The plug-in writes the address of its own data into data and answers the size. The bytes are
    // copied at once, so the result does not depend on how long the plug-in keeps them.
    const int32_t size = dispatch(opSaveChunk, oneProgram ? 1 : 0, 0, &data);
    // A size of 10 with a null pointer sets this to true, while size 0 leaves it false; both
    // return an empty chunk.
    if (withoutData != nullptr) *withoutData = size > 0 && data == nullptr;
    if (size <= 0 || data == nullptr) return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

bool HostedEffect::loadChunk(const std::vector<uint8_t>& bytes, bool oneProgram) {
    // The plug-in only reads the bytes, but the interface passes a plain pointer; an empty
    // chunk still gets a valid one.
    std::vector<uint8_t> copy(bytes);
    uint8_t empty = 0;
    return dispatch(opLoadChunk, oneProgram ? 1 : 0, static_cast<int32_t>(copy.size()),
                    copy.empty() ? &empty : copy.data()) != 0;
}

void HostedEffect::start(float sampleRate, int32_t blockFrames, int32_t channels) {
    // A running effect is switched off first, so the rate and block size change only while it is
    // inactive.
    if (running_) stop();
    // Stored before the dispatches, so that a request sent while the plug-in handles them is
    // answered with the new values.
    sampleRate_ = sampleRate;
    blockFrames_ = blockFrames;
    channels_ = channels;
    dispatch(opSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(opBlockFrames, 0, blockFrames);
    dispatch(opActivation, 0, 1);
    running_ = descriptor_ != nullptr;
}

void HostedEffect::stop() {
    dispatch(opActivation, 0, 0);
    running_ = false;
}

int32_t HostedEffect::plainAnswer(const PluginRequest& r) const {
    switch (r.request) {
    case reqVersion: return hostVersionAnswer;
    case reqLinked:
        // Input 1 carries signal only in a stereo run.
        if (r.value == 0 && r.index == 1)
            return channels_.load() == 2 ? linkAnswerLinked : linkAnswerNotLinked;
        return linkAnswerLinked;
    // The fraction is cut off, not rounded: a rate of 44100.75 is answered as 44100.
    case reqSampleRate: return static_cast<int32_t>(sampleRate_.load());
    case reqBlockFrames: return blockFrames_.load();
    default: return 0;
    }
}
