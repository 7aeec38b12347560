/*
 * Loads a plug-in module, calls its main and drives the descriptor it returns through that
 * descriptor's entries. The plug-in calls back with only its descriptor, so a registry shared by
 * all loaders leads from there to the loader whose rate, block size and channel count answer the
 * request. open() comes first, then start() before processing; the destructor stops, closes and
 * unloads.
 */
#include "bench/PluginLoader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// The host's own numbers: operations it sends and requests it answers.
constexpr int32_t opClose = 1;
constexpr int32_t opSelectProgram = 2;
constexpr int32_t opSampleRate = 10;
constexpr int32_t opBlockFrames = 11;
constexpr int32_t opActivation = 12;
constexpr int32_t reqVersion = 1;
constexpr int32_t reqLinked = 4;
constexpr int32_t reqSampleRate = 16;
constexpr int32_t reqBlockFrames = 17;
constexpr int32_t hostVersion = 2200;
// The linked request answers 0 for "linked" and 1 for "not linked".
constexpr int32_t answerLinked = 0;
constexpr int32_t answerNotLinked = 1;

// Which loader owns which descriptor, for the callback.
std::mutex registryMutex;
// Hold registryMutex while using the returned list.
std::vector<std::pair<PluginDescriptor*, PluginLoader*>>& registry() {
    static std::vector<std::pair<PluginDescriptor*, PluginLoader*>> entries;
    return entries;
}

// Null for a descriptor not registered yet, which is the case for calls made from inside the
// plug-in's main.
PluginLoader* loaderOf(PluginDescriptor* descriptor) {
    std::lock_guard<std::mutex> guard(registryMutex);
    for (auto& [d, loader] : registry())
        if (d == descriptor) return loader;
    return nullptr;
}

void forget(PluginDescriptor* descriptor) {
    std::lock_guard<std::mutex> guard(registryMutex);
    auto& entries = registry();
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const auto& e) { return e.first == descriptor; }),
                  entries.end());
}

// [any thread] Answers the plug-in's requests; unknown ones get 0.
extern "C" int32_t benchHostCallback(PluginDescriptor* descriptor, int32_t request, int32_t index,
                                     int32_t value, void*, float) {
    // Answered before the lookup, so that a plug-in can ask for the version while its main is
    // still running.
    if (request == reqVersion) return hostVersion;
    PluginLoader* loader = loaderOf(descriptor);
    if (loader == nullptr) return 0;
    switch (request) {
    case reqLinked:
        // Only index 1 with value 0 depends on the channel count: 2 channels answer 0, one channel
        // answers 1. Other combinations count as linked.
        if (value == 0 && index == 1) return loader->channels() == 2 ? answerLinked : answerNotLinked;
        return answerLinked;
    case reqSampleRate: return static_cast<int32_t>(loader->sampleRate());
    case reqBlockFrames: return loader->blockFrames();
    default: return 0;
    }
}

}  // namespace

std::unique_ptr<PluginLoader> PluginLoader::open(const std::string& path, std::string& error) {
    std::unique_ptr<PluginLoader> loader(new PluginLoader());
    // Clears any older error, so that the text read after a failure belongs to this load.
    dlerror();
    // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a run; RTLD_LOCAL
    // keeps the module's symbols, main among them, from serving other modules.
    loader->module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (loader->module_ == nullptr) {
        const char* why = dlerror();
        error = "cannot load " + path + ": " + (why ? why : "unknown error");
        return nullptr;
    }
    auto entry = reinterpret_cast<PluginMainEntry>(dlsym(loader->module_, "main"));
    if (entry == nullptr) {
        error = path + " exports no main";
        return nullptr;
    }
    loader->descriptor_ = entry(benchHostCallback);
    if (loader->descriptor_ == nullptr) {
        error = "main of " + path + " answered null";
        return nullptr;
    }
    if (loader->descriptor_->processReplaceEntry == nullptr ||
        loader->descriptor_->dispatchEntry == nullptr ||
        loader->descriptor_->changeParameterEntry == nullptr) {
        error = "the descriptor of " + path + " lacks an entry";
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(registryMutex);
    registry().emplace_back(loader->descriptor_, loader.get());
    return loader;
}

PluginLoader::~PluginLoader() {
    if (descriptor_ != nullptr) {
        // The order matters: the close call still finds this loader through the callback, so the
        // registry entry goes after it, and the module goes last because the entries are code
        // inside it.
        if (running_) stop();
        descriptor_->dispatchEntry(descriptor_, opClose, 0, 0, nullptr, 0.0f);
        forget(descriptor_);
    }
    if (module_ != nullptr) dlclose(module_);
}

int32_t PluginLoader::dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer,
                               float opt) {
    return descriptor_->dispatchEntry(descriptor_, opcode, index, value, pointer, opt);
}

// The program number travels as the value; the index stays 0.
void PluginLoader::selectProgram(int32_t index) { dispatch(opSelectProgram, 0, index, nullptr, 0.0f); }

void PluginLoader::setParameter(int32_t index, float value) {
    descriptor_->changeParameterEntry(descriptor_, index, value);
}

// The fields are set before the first dispatch, so a plug-in that asks back while handling it gets
// the new values. A running plug-in is switched off first. The rate goes in the float argument,
// the block size in the integer one.
void PluginLoader::start(float sampleRate, int32_t blockFrames, int32_t channels) {
    if (running_) stop();
    sampleRate_ = sampleRate;
    blockFrames_ = blockFrames;
    channels_ = channels;
    dispatch(opSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(opBlockFrames, 0, blockFrames, nullptr, 0.0f);
    dispatch(opActivation, 0, 1, nullptr, 0.0f);
    running_ = true;
}

void PluginLoader::stop() {
    dispatch(opActivation, 0, 0, nullptr, 0.0f);
    running_ = false;
}

std::string defaultPluginPath() {
    char buffer[4096];
    // readlink adds no terminating zero, so the string is built from the returned length. If it
    // fails, the path becomes "." and the result "./lirandomere.so".
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string path = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string(".");
    const auto slash = path.find_last_of('/');
    return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) +
           "/lirandomere.so";
}
