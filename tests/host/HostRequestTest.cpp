// Every request the plug-in can send: the arguments the host receives, what the answer
// means to the caller, and the answer when there is no host.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/HostRequest.h"
#include "tests/host/TestDoubles.h"

namespace {

// Calls the effect's senders against a recording callback and compares the one recorded request,
// and the value the caller gets back, with a table row. The same table is run twice: with a host
// that gives several answers, and with no host at all. A row's meaning picks the rule that turns
// the raw answer into the expected result. The request log is static and shared by the effects, so
// a test resets it before it builds one. Separate tests cover a null pointer argument, rates that
// are not stored, and the order of writing a parameter and telling the host.
int marker;
// A distinct non-null address shows whether a pointer argument arrives unchanged; the tests
// compare it and do not read through it.
void* const somePointer = &marker;
char someText[] = "some text";
const char someWord[] = "receiveEvents";

// How the sender turns the host's answer into its result.
enum class Meaning {
    answer,       // unchanged
    truth,        // 1 for any non-zero answer
    linked,       // 1 only for the answer 0
    version,      // unchanged, but 1 for 0
    storedRate,   // ignored: the stored sample rate
    storedFrames  // ignored: the stored frame count
};

// Turns a raw host answer into the result a sender should return. A double holds int32_t, bool and
// float results exactly, so one comparison serves the whole table. For the answer -1, answer gives
// -1, truth 1, linked 0 and version -1.
double expectedResult(Meaning meaning, int32_t answer) {
    switch (meaning) {
    case Meaning::answer: return answer;
    case Meaning::truth: return answer != 0 ? 1 : 0;
    case Meaning::linked: return answer == 0 ? 1 : 0;
    case Meaning::version: return answer == 0 ? 1 : answer;
    case Meaning::storedRate: return 44100.0;
    case Meaning::storedFrames: return 1024;
    }
    // The six enumerators return inside the switch, so this line is reached only with a value
    // outside the enum.
    return -999;
}

// An absent host counts as one that answers 0: answer and truth give 0, while linked and version
// give 1. The stored values do not depend on an answer and stay at their defaults. The result
// therefore equals expectedResult(meaning, 0).
double withoutHost(Meaning meaning) {
    switch (meaning) {
    case Meaning::answer:
    case Meaning::truth: return 0;
    case Meaning::linked:
    case Meaning::version: return 1;
    case Meaning::storedRate: return 44100.0;
    case Meaning::storedFrames: return 1024;
    }
    return -999;
}

// One table row: a call on the effect, the request it should produce and how the answer is read.
// The function returns double so that senders with bool, integer and float results fit one
// signature.
struct Sender {
    const char* name;
    std::function<double(ExtendedEffect&)> send;
    // The descriptor in the table is not compared. Effects are built inside the loops, so the
    // received descriptor is checked against effect.pluginDescriptor() instead.
    SeenRequest sent;  // descriptor filled in by the test
    Meaning meaning;
};

// One sender a row.
// clang-format off
const Sender senders[] = {
    {"askHostVersion", [](ExtendedEffect& e) { return e.askHostVersion(); },
     {nullptr, 1, 0, 0, nullptr, 0.0f}, Meaning::version},
    {"sendRequest2", [](ExtendedEffect& e) { return e.sendRequest2(); },
     {nullptr, 2, 0, 0, nullptr, 0.0f}, Meaning::answer},
    {"hostIdle", [](ExtendedEffect& e) { return e.hostIdle(); },
     {nullptr, 3, 0, 0, nullptr, 0.0f}, Meaning::answer},
    {"inputLinked", [](ExtendedEffect& e) { return e.inputLinked(1); },
     {nullptr, 4, 1, 0, nullptr, 0.0f}, Meaning::linked},
    {"outputLinked", [](ExtendedEffect& e) { return e.outputLinked(3); },
     {nullptr, 4, 3, 1, nullptr, 0.0f}, Meaning::linked},
    {"sendRequest6", [](ExtendedEffect& e) { return e.sendRequest6(5); },
     {nullptr, 6, 0, 5, nullptr, 0.0f}, Meaning::answer},
    {"sendRequest7", [](ExtendedEffect& e) { return e.sendRequest7(-3); },
     {nullptr, 7, 0, -3, nullptr, 0.0f}, Meaning::answer},
    {"sendRequest10", [](ExtendedEffect& e) { return e.sendRequest10(9); },
     {nullptr, 10, 0, 9, nullptr, 0.0f}, Meaning::answer},
    {"sendRequest11", [](ExtendedEffect& e) { return e.sendRequest11(); },
     {nullptr, 11, 0, 0, nullptr, 0.0f}, Meaning::answer},
    {"sendRequest12", [](ExtendedEffect& e) { return e.sendRequest12(); },
     {nullptr, 12, 0, 0, nullptr, 0.0f}, Meaning::answer},
    {"sendRequest13", [](ExtendedEffect& e) { return e.sendRequest13(); },
     {nullptr, 13, 0, 0, nullptr, 0.0f}, Meaning::truth},
    {"sendRequest14", [](ExtendedEffect& e) { return e.sendRequest14(); },
     {nullptr, 14, 0, 0, nullptr, 0.0f}, Meaning::truth},
    {"sendRequest15", [](ExtendedEffect& e) { return e.sendRequest15(4, 8); },
     {nullptr, 15, 4, 8, nullptr, 0.0f}, Meaning::truth},
    {"refreshSampleRate", [](ExtendedEffect& e) { return e.refreshSampleRate(); },
     {nullptr, 16, 0, 0, nullptr, 0.0f}, Meaning::storedRate},
    {"refreshBlockFrames", [](ExtendedEffect& e) { return e.refreshBlockFrames(); },
     {nullptr, 17, 0, 0, nullptr, 0.0f}, Meaning::storedFrames},
    {"sendRequest18", [](ExtendedEffect& e) { return e.sendRequest18(); },
     {nullptr, 18, 0, 0, nullptr, 0.0f}, Meaning::answer},
    {"sendRequest19", [](ExtendedEffect& e) { return e.sendRequest19(); },
     {nullptr, 19, 0, 0, nullptr, 0.0f}, Meaning::answer},
    // The index argument of 20 and 21 is not passed on.
    {"sendRequest20", [](ExtendedEffect& e) { return e.sendRequest20(6); },
     {nullptr, 20, 0, 0, nullptr, 0.0f}, Meaning::answer},
    {"sendRequest21", [](ExtendedEffect& e) { return e.sendRequest21(6); },
     {nullptr, 21, 0, 0, nullptr, 0.0f}, Meaning::answer},
    {"sendRequest22", [](ExtendedEffect& e) { return e.sendRequest22(); },
     {nullptr, 22, 0, 0, nullptr, 0.0f}, Meaning::answer},
    {"sendRequest23", [](ExtendedEffect& e) { return e.sendRequest23(); },
     {nullptr, 23, 0, 0, nullptr, 0.0f}, Meaning::answer},
    {"sendRequest24", [](ExtendedEffect& e) { return e.sendRequest24(); },
     {nullptr, 24, 0, 0, nullptr, 0.0f}, Meaning::answer},
    {"sendRequest25", [](ExtendedEffect& e) { return e.sendRequest25(somePointer, 5, 9); },
     {nullptr, 25, 9, 5, somePointer, 0.0f}, Meaning::truth},
    // Only the low 8 bits of the flag travel.
    {"sendRequest26", [](ExtendedEffect& e) { return e.sendRequest26(somePointer, 5, 0x1FF); },
     {nullptr, 26, 0xFF, 5, somePointer, 0.0f}, Meaning::truth},
    {"sendRequest27", [](ExtendedEffect& e) { return e.sendRequest27(somePointer, 5); },
     {nullptr, 27, 0, 5, somePointer, 0.0f}, Meaning::truth},
    {"sendRequest28", [](ExtendedEffect& e) { return e.sendRequest28(); },
     {nullptr, 28, 0, 0, nullptr, 0.0f}, Meaning::truth},
    {"sendRequest29", [](ExtendedEffect& e) { return e.sendRequest29(); },
     {nullptr, 29, 0, 0, nullptr, 0.0f}, Meaning::truth},
    {"sendRequest30", [](ExtendedEffect& e) { return e.sendRequest30(2.5f); },
     {nullptr, 30, 0, 0, nullptr, 2.5f}, Meaning::answer},
    {"sendRequest31", [](ExtendedEffect& e) { return e.sendRequest31(5, somePointer); },
     {nullptr, 31, 0, 5, somePointer, 0.0f}, Meaning::truth},
    {"sendRequest32", [](ExtendedEffect& e) { return e.sendRequest32(someText); },
     {nullptr, 32, 0, 0, someText, 0.0f}, Meaning::truth},
    {"sendRequest33", [](ExtendedEffect& e) { return e.sendRequest33(someText); },
     {nullptr, 33, 0, 0, someText, 0.0f}, Meaning::truth},
    {"sendRequest34", [](ExtendedEffect& e) { return e.sendRequest34(); },
     {nullptr, 34, 0, 0, nullptr, 0.0f}, Meaning::answer},
    {"sendRequest35", [](ExtendedEffect& e) { return e.sendRequest35(3, 4, somePointer, 1.5f); },
     {nullptr, 35, 3, 4, somePointer, 1.5f}, Meaning::answer},
    {"askHostCapability", [](ExtendedEffect& e) { return e.askHostCapability(someWord); },
     {nullptr, 37, 0, 0, const_cast<char*>(someWord), 0.0f}, Meaning::truth},
    {"sendRequest38", [](ExtendedEffect& e) { return e.sendRequest38(); },
     {nullptr, 38, 0, 0, nullptr, 0.0f}, Meaning::answer},
    {"sendRequest39", [](ExtendedEffect& e) { return e.sendRequest39(somePointer); },
     {nullptr, 39, 0, 0, somePointer, 0.0f}, Meaning::answer},
    {"sendRequest40", [](ExtendedEffect& e) { return e.sendRequest40(somePointer); },
     {nullptr, 40, 0, 0, somePointer, 0.0f}, Meaning::truth},
    {"sendRequest41", [](ExtendedEffect& e) { return e.sendRequest41(); },
     {nullptr, 41, 0, 0, nullptr, 0.0f}, Meaning::answer},
    {"refreshDisplay", [](ExtendedEffect& e) { return e.refreshDisplay(); },
     {nullptr, 42, 0, 0, nullptr, 0.0f}, Meaning::truth},
    {"announceEditStart", [](ExtendedEffect& e) { return e.announceEditStart(4); },
     {nullptr, 43, 4, 0, nullptr, 0.0f}, Meaning::truth},
    {"announceEditEnd", [](ExtendedEffect& e) { return e.announceEditEnd(4); },
     {nullptr, 44, 4, 0, nullptr, 0.0f}, Meaning::truth},
    {"sendRequest45", [](ExtendedEffect& e) { return e.sendRequest45(somePointer); },
     {nullptr, 45, 0, 0, somePointer, 0.0f}, Meaning::truth},
};
// clang-format on

TEST(HostRequests, EachSenderSendsItsArgumentsAndReadsTheAnswer) {
    for (const Sender& s : senders) {
        // The four answers tell the meanings apart: 0 and 1 separate linked from truth, -1 shows
        // that truth accepts negative numbers, and 48000 shows that a large answer passes through
        // whole and does not replace the stored rate or frame count.
        for (int32_t answer : {0, 1, -1, 48000}) {
            SCOPED_TRACE(std::string(s.name) + " answered " + std::to_string(answer));
            // Reset before the effect is built, so the size check below also covers requests sent
            // by the constructor: the single entry must come from the sender.
            RequestLog::reset(answer);
            BareExtendedEffect effect(&RequestLog::callback);
            EXPECT_EQ(s.send(effect), expectedResult(s.meaning, answer));
            // An assertion and not an expectation, since the next line would index into an empty
            // log.
            ASSERT_EQ(RequestLog::seen().size(), 1u);
            const SeenRequest& got = RequestLog::seen()[0];
            // The descriptor is how a host knows which effect is asking, so it must be the
            // sender's own record.
            EXPECT_EQ(got.descriptor, effect.pluginDescriptor());
            EXPECT_EQ(got.request, s.sent.request);
            EXPECT_EQ(got.index, s.sent.index);
            EXPECT_EQ(got.value, s.sent.value);
            // Compared by address: a text argument must reach the host as the caller's own buffer,
            // not as a copy.
            EXPECT_EQ(got.pointer, s.sent.pointer);
            EXPECT_EQ(got.opt, s.sent.opt);
        }
    }
}

TEST(HostRequests, WithoutAHostEachSenderAnswersItsDefault) {
    // The prepared answer 5 differs from the defaults 0 and 1, so a sender that still reached the
    // callback would show it in an unchanged answer as well as in the log.
    RequestLog::reset(5);
    for (const Sender& s : senders) {
        SCOPED_TRACE(s.name);
        BareExtendedEffect effect(nullptr);
        EXPECT_EQ(s.send(effect), withoutHost(s.meaning));
    }
    // The log was cleared once before the loop, so this one check covers the whole table.
    EXPECT_TRUE(RequestLog::seen().empty());
}

TEST(HostRequests, Request45WithANullPointerIsNotSent) {
    // The answer 1 would read as true, so the false result below has to come from the effect
    // itself and not from the host.
    RequestLog::reset(1);
    BareExtendedEffect effect(&RequestLog::callback);
    EXPECT_FALSE(effect.sendRequest45(nullptr));
    EXPECT_TRUE(RequestLog::seen().empty());
}

TEST(HostRequests, AnsweredRatesAndFrameCountsAreNotStored) {
    RequestLog::reset(48000);
    BareExtendedEffect effect(&RequestLog::callback);
    EXPECT_EQ(effect.refreshSampleRate(), 44100.0f);
    EXPECT_EQ(effect.refreshBlockFrames(), 1024);
    // Read after both requests, so a value stored on the way would show here even if the call
    // itself had returned the old one.
    EXPECT_EQ(effect.currentSampleRate(), 44100.0f);
    EXPECT_EQ(effect.currentBlockFrames(), 1024);
}

// Records a parameter write together with the number of requests seen so far. The count is taken
// at the moment of the write and so reveals whether the host was told before or after it, which
// the final log alone could not show.
class NotifiedEffect : public BareExtendedEffect {
public:
    using BareExtendedEffect::BareExtendedEffect;
    void changeParameter(int32_t index, float value) override {
        // std::to_string prints a float with six decimals: index 2 and value 0.75 with an empty
        // log give "2 0.750000 after 0 requests".
        written = std::to_string(index) + " " + std::to_string(value) + " after " +
                  std::to_string(RequestLog::seen().size()) + " requests";
    }
    std::string written;
};

TEST(HostRequests, WriteParameterNotifyWritesFirstThenTellsTheHost) {
    RequestLog::reset(0);
    NotifiedEffect effect(&RequestLog::callback);
    effect.writeParameterNotify(2, 0.75f);
    // Zero requests at this point means the write was done before the host heard of it, so a host
    // that reads the parameter back from inside its callback comes after the write.
    EXPECT_EQ(effect.written, "2 0.750000 after 0 requests");
    ASSERT_EQ(RequestLog::seen().size(), 1u);
    const SeenRequest& got = RequestLog::seen()[0];
    // The parameter number travels in index and its new value in opt; the integer value and the
    // pointer stay empty.
    EXPECT_EQ(got.request, reqParameterChanged);
    EXPECT_EQ(got.index, 2);
    EXPECT_EQ(got.value, 0);
    EXPECT_EQ(got.pointer, nullptr);
    EXPECT_EQ(got.opt, 0.75f);

    // The effect without a host still writes its parameter but adds nothing to the shared log: the
    // count of 1 is left from the first effect, both during the write and afterwards.
    NotifiedEffect alone(nullptr);
    alone.writeParameterNotify(1, 0.5f);
    EXPECT_EQ(alone.written, "1 0.500000 after 1 requests");
    EXPECT_EQ(RequestLog::seen().size(), 1u);
}

}  // namespace
