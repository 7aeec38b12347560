// The host library: loading, the descriptor check, and requests reaching the right effect
// whatever thread sends them and however many effects are alive.
#include "host/HostRequest.h"
#include "hostkit/HostedEffect.h"
#include "hostkit/PluginLibrary.h"
#include "tests/support/TestPluginDescriptor.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Each call opens the library afresh and returns shared ownership. A failed open is only a
// non-fatal failure here, since a fatal assertion needs a function returning void, so a test must
// assert the result non-null before using it.
std::shared_ptr<PluginLibrary> plugin() {
    std::string error;
    std::shared_ptr<PluginLibrary> library = PluginLibrary::open(LRM_PLUGIN_PATH, error);
    EXPECT_NE(library, nullptr) << error;
    return library;
}

TEST(PluginLibrary, SaysWhyALibraryCannotServe) {
    // One string serves all three opens, so it is cleared between them; otherwise text left by an
    // earlier failure could satisfy a later check.
    std::string error;
    EXPECT_EQ(PluginLibrary::open("/nonexistent/lirandomere.so", error), nullptr);
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    error.clear();
    EXPECT_EQ(PluginLibrary::open(LRM_NOT_A_PLUGIN_PATH, error), nullptr);
    EXPECT_EQ(error, "the library exports no main");
    // A bare name is looked for in the current folder, never on the library search path.
    error.clear();
    EXPECT_EQ(PluginLibrary::open("libc.so.6", error), nullptr);
}

TEST(HostedEffect, DescriptorProblemNamesEachFault) {
    auto dispatch = [](PluginDescriptor*, int32_t, int32_t, int32_t, void*, float) { return 0; };
    auto process = [](PluginDescriptor*, float**, float**, int32_t) {};
    auto change = [](PluginDescriptor*, int32_t, float) {};
    auto value = [](PluginDescriptor*, int32_t) { return 0.0f; };
    // A plug-in that does not replace, with the reverb's counts.
    PluginDescriptor good;
    // The null entry and the zero flags belong together: the "replacing" case below sets only
    // flagReplace and leaves that entry null, which is the contradiction it expects to be named.
    fillTestPluginDescriptor(good, dispatch, process, nullptr, change, value, 0);
    good.programCount = 32;
    good.parameterCount = 12;
    EXPECT_EQ(HostedEffect::descriptorProblem(good), "");

    // what is a fragment looked for in the problem text, not the whole message, so several ways to
    // spoil the counts can share one word.
    struct Case {
        const char* what;
        void (*spoil)(PluginDescriptor&);
    };
    const Case cases[] = {
        {"signature", [](PluginDescriptor& d) { d.signature = codeNoEffect; }},
        {"entry", [](PluginDescriptor& d) { d.parameterValueEntry = nullptr; }},
        {"replacing", [](PluginDescriptor& d) { d.propertyFlags = flagReplace; }},
        {"counts", [](PluginDescriptor& d) { d.programCount = -1; }},
        {"counts", [](PluginDescriptor& d) { d.parameterCount = HostedEffect::mostCount + 1; }},
        {"counts", [](PluginDescriptor& d) { d.outputCount = -2; }},
    };
    for (const Case& c : cases) {
        // Every case spoils a new copy of the good descriptor, so exactly one field is wrong at a
        // time and the text found must come from that fault.
        PluginDescriptor spoilt = good;
        c.spoil(spoilt);
        EXPECT_NE(HostedEffect::descriptorProblem(spoilt).find(c.what), std::string::npos)
            << c.what << ": " << HostedEffect::descriptorProblem(spoilt);
    }
}

// More effects than any fixed table of the old hosts held, switched on from threads of their
// own: each answer sees only its own effect's requests, main's null-descriptor one included.
TEST(HostedEffect, RequestsFromManyThreadsReachTheirOwnEffect) {
    constexpr int effectCount = 300;
    constexpr int threadCount = 6;
    std::shared_ptr<PluginLibrary> library = plugin();
    ASSERT_NE(library, nullptr);
    struct Seen {
        std::mutex mutex;
        std::vector<PluginRequest> requests;
    };
    // Built at full size and never grown: a Seen holds a mutex and cannot be moved, and each
    // callback keeps a reference to its element. Declared before effects, it is also destroyed
    // after them.
    std::vector<Seen> seen(effectCount);
    std::vector<std::unique_ptr<HostedEffect>> effects;
    for (int k = 0; k < effectCount; ++k) {
        Seen& mine = seen[static_cast<size_t>(k)];
        effects.push_back(std::make_unique<HostedEffect>(library, [&mine](const PluginRequest& r) {
            std::lock_guard<std::mutex> lock(mine.mutex);
            mine.requests.push_back(r);
            return r.request == reqVersion ? hostVersionAnswer : 0;
        }));
        // Checked before any thread exists, because a fatal assertion returns from the test and
        // destroying a joinable std::thread would end the process.
        ASSERT_NE(effects.back()->descriptor(), nullptr);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([&, t] {
            // Thread t takes effects t, t + 6, t + 12 and so on, 50 each, so no effect is started
            // by two threads. Odd k start with two channels, even k with one.
            for (int k = t; k < effectCount; k += threadCount)
                effects[static_cast<size_t>(k)]->start(48000.0f, 256, 1 + k % 2);
        });
    // The joins must come before the checks, which read the requests without taking the mutex.
    for (std::thread& t : threads) t.join();
    for (int k = 0; k < effectCount; ++k) {
        const std::vector<PluginRequest>& requests = seen[static_cast<size_t>(k)].requests;
        // Guards requests[0] below, and asks for at least two requests after the first so that the
        // descriptor loop has something to compare.
        ASSERT_GE(requests.size(), 3u) << "effect " << k;
        EXPECT_EQ(requests[0].descriptor, nullptr);
        EXPECT_EQ(requests[0].request, reqVersion);
        for (size_t i = 1; i < requests.size(); ++i)
            EXPECT_EQ(requests[i].descriptor, effects[static_cast<size_t>(k)]->descriptor())
                << "effect " << k;
    }
}

TEST(HostedEffect, PlainAnswersFollowTheLastStart) {
    std::shared_ptr<PluginLibrary> library = plugin();
    ASSERT_NE(library, nullptr);
    HostedEffect effect(library);
    ASSERT_NE(effect.descriptor(), nullptr);
    auto ask = [&](int32_t request, int32_t index = 0, int32_t value = 0) {
        // Asks the host's own answering directly, without going through the plug-in, so each
        // result depends only on the values given to the latest start.
        return effect.plainAnswer({effect.descriptor(), request, index, value, nullptr, 0.0f});
    };
    EXPECT_EQ(ask(reqVersion), hostVersionAnswer);
    effect.start(96000.0f, 128, 1);
    EXPECT_EQ(ask(reqSampleRate), 96000);
    EXPECT_EQ(ask(reqBlockFrames), 128);
    EXPECT_EQ(ask(reqLinked, 1, 0), linkAnswerNotLinked);
    // A second start with no stop between must replace the earlier values: index 1, not linked
    // with one channel, is linked with two.
    effect.start(44100.0f, 64, 2);
    EXPECT_EQ(ask(reqLinked, 1, 0), linkAnswerLinked);
    EXPECT_EQ(ask(reqIdle), 0);
    // Once closed every entry does nothing and answers 0.
    EXPECT_EQ(effect.close(), 1);
    EXPECT_EQ(effect.descriptor(), nullptr);
    EXPECT_EQ(effect.dispatch(opCurrentProgram), 0);
    EXPECT_EQ(effect.close(), 0);
}

}  // namespace
