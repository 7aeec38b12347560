// A host for tests: loads the built plug-in exactly as an audio host does (dlopen, the exported
// main, the descriptor's entries), records every request the plug-in sends and answers them
// from a table the test sets.
//
// Typical use:
//     TestHost host;                            // loads the plug-in at LRM_PLUGIN_PATH
//     host.setAnswer(reqSampleRate, 48000);     // fixed answer to one request code
//     ASSERT_NE(host.open(), nullptr);          // calls main; null when main answered null
//     host.dispatch(opActivation, 0, 1);
//     host.processReplace(inputs, outputs, 64);
//     EXPECT_EQ(host.requestsOf(reqLinked).size(), 1u);
//     host.close();                             // opcode 1; the destructor closes too
//
// Answers that depend on the arguments come from a responder, for example a host whose
// input 1 is not linked to input 0:
//     host.setResponder(reqLinked, [](const RecordedRequest& r) { return r.index == 1 ? 1 : 0; });
// A responder runs outside the host's lock and may call back into the plug-in.
//
// Unless told otherwise the host answers hostVersionAnswer to the version request, 0 (linked)
// to the link request and 0 to every other request. Several TestHost objects may be alive at
// once; each sees only the requests of its own effect. Loading, main and the routing of
// requests are the host library's (hostkit/); this class adds the recording and the answers.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host/PluginDescriptor.h"
#include "hostkit/HostedEffect.h"
#include "hostkit/PluginLibrary.h"

#include <memory>

// One request as the plug-in sent it.
using RecordedRequest = PluginRequest;

class TestHost {
public:
    // Computes the answer to one request.
    using Responder = std::function<int32_t(const RecordedRequest&)>;

    // The version answer unless setAnswer(1, ...) says otherwise.
    static constexpr int32_t defaultVersionAnswer = hostVersionAnswer;

    // Loads the plug-in; loaded() tells whether that worked, loadError() why not.
    explicit TestHost(const std::string& pluginPath = LRM_PLUGIN_PATH);
    // Closes the effect if it is still open, then unloads the library.
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    bool loaded() const { return library != nullptr; }
    const std::string& loadError() const { return error; }
    // The library's load base address, as dladdr reports it for main.
    void* libraryBase() const;

    // Calls main with this host's callback; the descriptor, or null. Opens at most one effect.
    PluginDescriptor* open();
    // Sends opcode 1 through the dispatch entry and forgets the descriptor; its answer.
    int32_t close();
    PluginDescriptor* descriptor() const { return effect ? effect->descriptor() : nullptr; }

    // Answers: a fixed value or a function per request code; clearAnswers restores the defaults.
    void setAnswer(int32_t request, int32_t answer);
    void setResponder(int32_t request, Responder responder);
    void clearAnswers();

    // Everything the plug-in sent so far, in order (safe to call from any thread).
    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsOf(int32_t request) const;
    void clearRequests();

    // The descriptor's entries; without an open effect they do nothing and answer 0.
    int32_t dispatch(int32_t opcode, int32_t index = 0, int32_t value = 0, void* pointer = nullptr,
                     float opt = 0.0f);
    void processAdd(float** inputs, float** outputs, int32_t frameCount);
    void processReplace(float** inputs, float** outputs, int32_t frameCount);
    void changeParameter(int32_t index, float value);
    float parameterValue(int32_t index);
    // Dispatches an opcode that writes a text into its pointer argument and returns the text
    // (a zero-filled buffer of HostedEffect::textBufferSize bytes is passed).
    std::string dispatchText(int32_t opcode, int32_t index = 0);

private:
    int32_t record(const RecordedRequest& request);

    std::shared_ptr<PluginLibrary> library;
    std::string error;
    std::unique_ptr<HostedEffect> effect;

    mutable std::mutex mutex;
    std::vector<RecordedRequest> log;
    std::map<int32_t, Responder> responders;
};
