/*
 * Drives one plug-in library and its current effect for a test. open creates the effect with a
 * callback into record, which logs each request and picks its answer, while the dispatch, process
 * and parameter calls pass straight through to the effect. One mutex guards both the log and the
 * answer table.
 */
#include "tests/testhost/TestHost.h"

#include "host/EffectOpcode.h"
#include "host/HostRequest.h"

TestHost::TestHost(const std::string& pluginPath) {
    library = PluginLibrary::open(pluginPath, error);
}

TestHost::~TestHost() { close(); }

void* TestHost::libraryBase() const { return library ? library->base() : nullptr; }

PluginDescriptor* TestHost::open() {
    if (library == nullptr || descriptor() != nullptr) return descriptor();
    // The callback keeps this pointer, which stays valid because a TestHost cannot be copied or
    // moved.
    effect = std::make_unique<HostedEffect>(
        library, [this](const RecordedRequest& request) { return record(request); });
    return effect->descriptor();
}

int32_t TestHost::close() { return effect ? effect->close() : 0; }

void TestHost::setAnswer(int32_t request, int32_t answer) {
    // A fixed answer is stored as a responder too, so for one request code the later of setAnswer
    // and setResponder wins.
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

int32_t TestHost::dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer, float opt) {
    return effect ? effect->dispatch(opcode, index, value, pointer, opt) : 0;
}

void TestHost::processAdd(float** inputs, float** outputs, int32_t frameCount) {
    if (effect) effect->processAdd(inputs, outputs, frameCount);
}

void TestHost::processReplace(float** inputs, float** outputs, int32_t frameCount) {
    if (effect) effect->processReplace(inputs, outputs, frameCount);
}

void TestHost::changeParameter(int32_t index, float value) {
    if (effect) effect->setParameter(index, value);
}

float TestHost::parameterValue(int32_t index) {
    return effect ? effect->parameterValue(index) : 0.0f;
}

std::string TestHost::dispatchText(int32_t opcode, int32_t index) {
    return effect ? effect->text(opcode, index) : std::string();
}

int32_t TestHost::record(const RecordedRequest& request) {
    Responder responder;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Logged before it is answered, so a responder that calls requests() finds its own request
        // there.
        log.push_back(request);
        auto found = responders.find(request.request);
        // The copy keeps the function alive if the responder replaces or clears its own table
        // entry while it runs.
        if (found != responders.end()) responder = found->second;
    }
    // Outside the lock: a responder may call back into the plug-in, as real hosts do.
    if (responder) return responder(request);
    // Reached without a responder only; one set for reqVersion wins even when it answers 0.
    return request.request == reqVersion ? defaultVersionAnswer : 0;
}
