#include "tests/testhost/TestHost.h"

#include <dlfcn.h>

#include <cstring>

namespace {

// Which host owns which effect. While main runs, the effect has no registered descriptor yet
// (its first request even passes null), so requests then go to the host that is opening.
std::mutex registryMutex;
std::map<PluginDescriptor*, TestHost*> registry;
TestHost* pendingHost = nullptr;
// Serialises the calls of main, so that one pending host at a time is enough.
std::mutex openMutex;

constexpr int32_t closeOpcode = 1;
constexpr int32_t versionRequest = 1;
constexpr size_t textBufferSize = 256;

TestHost* hostFor(PluginDescriptor* descriptor) {
    std::lock_guard<std::mutex> lock(registryMutex);
    auto found = registry.find(descriptor);
    if (found != registry.end()) return found->second;
    if (pendingHost != nullptr && descriptor != nullptr) registry[descriptor] = pendingHost;
    return pendingHost;
}

void forget(PluginDescriptor* descriptor) {
    std::lock_guard<std::mutex> lock(registryMutex);
    registry.erase(descriptor);
}

}  // namespace

TestHost::TestHost(const std::string& pluginPath) {
    library = dlopen(pluginPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : "dlopen failed";
        return;
    }
    mainEntry = reinterpret_cast<PluginMainEntry>(dlsym(library, "main"));
    if (mainEntry == nullptr) error = "the library has no main";
}

TestHost::~TestHost() {
    if (plugin != nullptr) close();
    if (library != nullptr) dlclose(library);
}

void* TestHost::libraryBase() const {
    Dl_info info{};
    if (mainEntry == nullptr || dladdr(reinterpret_cast<void*>(mainEntry), &info) == 0)
        return nullptr;
    return info.dli_fbase;
}

PluginDescriptor* TestHost::open() {
    if (mainEntry == nullptr || plugin != nullptr) return plugin;
    std::lock_guard<std::mutex> opening(openMutex);
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        pendingHost = this;
    }
    PluginDescriptor* result = mainEntry(&TestHost::callback);
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        pendingHost = nullptr;
        // Requests sent during construction may have registered the descriptor already.
        for (auto it = registry.begin(); it != registry.end();) {
            if (it->second == this && it->first != result)
                it = registry.erase(it);
            else
                ++it;
        }
        if (result != nullptr) registry[result] = this;
    }
    plugin = result;
    return plugin;
}

int32_t TestHost::close() {
    if (plugin == nullptr) return 0;
    PluginDescriptor* closing = plugin;
    int32_t answer = closing->dispatchEntry(closing, closeOpcode, 0, 0, nullptr, 0.0f);
    plugin = nullptr;
    forget(closing);
    return answer;
}

void TestHost::setAnswer(int32_t request, int32_t answer) {
    setResponder(request, [answer](const RecordedRequest&) { return answer; });
}

void TestHost::setResponder(int32_t request, Responder responder) {
    std::lock_guard<std::mutex> lock(mutex);
    responders[request] = std::move(responder);
}

void TestHost::clearAnswers() {
    std::lock_guard<std::mutex> lock(mutex);
    responders.clear();
}

std::vector<RecordedRequest> TestHost::requests() const {
    std::lock_guard<std::mutex> lock(mutex);
    return log;
}

std::vector<RecordedRequest> TestHost::requestsOf(int32_t request) const {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<RecordedRequest> matching;
    for (const RecordedRequest& r : log)
        if (r.request == request) matching.push_back(r);
    return matching;
}

void TestHost::clearRequests() {
    std::lock_guard<std::mutex> lock(mutex);
    log.clear();
}

int32_t TestHost::dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer,
                           float opt) {
    if (opcode == closeOpcode) return close();
    if (plugin == nullptr) return 0;
    return plugin->dispatchEntry(plugin, opcode, index, value, pointer, opt);
}

void TestHost::processAdd(float** inputs, float** outputs, int32_t frameCount) {
    if (plugin == nullptr) return;
    plugin->processAddEntry(plugin, inputs, outputs, frameCount);
}

void TestHost::processReplace(float** inputs, float** outputs, int32_t frameCount) {
    if (plugin == nullptr) return;
    plugin->processReplaceEntry(plugin, inputs, outputs, frameCount);
}

void TestHost::changeParameter(int32_t index, float value) {
    if (plugin == nullptr) return;
    plugin->changeParameterEntry(plugin, index, value);
}

float TestHost::parameterValue(int32_t index) {
    if (plugin == nullptr) return 0.0f;
    return plugin->parameterValueEntry(plugin, index);
}

std::string TestHost::dispatchText(int32_t opcode, int32_t index, int32_t value) {
    char buffer[textBufferSize];
    std::memset(buffer, 0, sizeof buffer);
    dispatch(opcode, index, value, buffer, 0.0f);
    buffer[textBufferSize - 1] = '\0';
    return buffer;
}

int32_t TestHost::callback(PluginDescriptor* descriptor, int32_t request, int32_t index,
                           int32_t value, void* pointer, float opt) {
    TestHost* host = hostFor(descriptor);
    if (host == nullptr) return 0;
    return host->record({descriptor, request, index, value, pointer, opt});
}

int32_t TestHost::record(const RecordedRequest& request) {
    Responder responder;
    {
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back(request);
        auto found = responders.find(request.request);
        if (found != responders.end()) responder = found->second;
    }
    // Outside the lock: a responder may call back into the plug-in, as real hosts do.
    if (responder) return responder(request);
    return request.request == versionRequest ? defaultVersionAnswer : 0;
}
