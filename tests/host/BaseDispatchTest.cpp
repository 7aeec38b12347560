// The base layer's dispatcher: default answers for every code, and which operation each code
// reaches with which arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host/EffectOpcode.h"
#include "tests/host/TestDoubles.h"

namespace {

// Codes beyond the layers' range that must answer 0 as well.
const int32_t codesAboveRange[] = {69, 70, 100, 1000, -1, std::numeric_limits<int32_t>::max()};

// Dispatches through the record's entry, as a host does; opcode 1 would also destroy the
// effect, so the operation is called directly for it.
int32_t dispatchAsHost(EffectBase& effect, int32_t opcode, int32_t index, int32_t value,
                       void* pointer, float opt) {
    // These tests keep their effects on the stack and read their logs afterwards, so the deletion
    // that follows opcode 1 at the entry must not happen here.
    if (opcode == opClose) return effect.dispatch(opcode, index, value, pointer, opt);
    // The entry is a plain function pointer without an object of its own, so the record is passed
    // back to it as the first argument.
    PluginDescriptor* d = effect.pluginDescriptor();
    return d->dispatchEntry(d, opcode, index, value, pointer, opt);
}

// Runs codes 0 to 68 and the outliers through an effect that overrides nothing relevant, checking
// the answer and the caller's buffer for each one.
TEST(BaseDispatch, EveryCodeAnswersItsDefault) {
    std::vector<int32_t> codes;
    for (int32_t code = 0; code <= 68; ++code) codes.push_back(code);
    codes.insert(codes.end(), std::begin(codesAboveRange), std::end(codesAboveRange));
    for (int32_t code : codes) {
        SCOPED_TRACE("opcode " + std::to_string(code));
        // Effect and buffer are made anew for each code, so that a rate or program stored by one
        // code cannot influence the answer to the next.
        BareBaseEffect effect;
        char text[16];
        // The buffer starts with a known text, because an operation that writes an empty text and
        // one that writes nothing would look alike on a zeroed buffer.
        std::strcpy(text, "untouched");
        const int32_t expected = code == opIdentify ? 0x4E764566 : 0;
        // The same text pointer goes to codes that expect something else behind it, such as the
        // chunk and editor codes. With no editor attached and the default chunk operations they
        // answer 0 and leave it alone.
        EXPECT_EQ(dispatchAsHost(effect, code, 0, 0, text, 0.0f), expected);
        // The name and text queries write an empty text; nothing else touches the buffer,
        // the rename request included: its text belongs to the host.
        const bool writesEmpty = code >= opProgramName && code <= opParameterName;
        // The range test relies on the four text queries having consecutive codes, 5 to 8 in the
        // routing table below. A new text query outside that run would need its own condition.
        EXPECT_STREQ(text, writesEmpty ? "" : "untouched");
    }
}

// Index, value, pointer and opt are all non-zero here, so an answer that depended on one of them
// would differ from the one given for zero arguments.
TEST(BaseDispatch, IdentifyAnswersWhateverTheArguments) {
    BareBaseEffect effect;
    char text[8] = {};
    EXPECT_EQ(dispatchAsHost(effect, opIdentify, 77, -5, text, 3.25f), 0x4E764566);
}

// Logs each operation the dispatcher reaches with the arguments it got.
class RoutingBaseEffect : public BareBaseEffect {
public:
    // The expected pointer is only compared, never read or written, so the log can state whether
    // the host's pointer arrived without containing an address.
    explicit RoutingBaseEffect(void* expectedPointer) : expectedPointer(expectedPointer) {}
    void onOpen() override { note("onOpen"); }
    void onClose() override { note("onClose"); }
    // Answers 3 rather than the default 0, so the table can tell a forwarded answer from a code
    // that was ignored.
    int32_t currentProgramIndex() override {
        note("currentProgramIndex");
        return 3;
    }
    void selectProgram(int32_t index) override { note("selectProgram " + std::to_string(index)); }
    void renameProgram(const char* text) override { note("renameProgram " + same(text)); }
    void programName(char* text) override { note("programName " + same(text)); }
    void parameterUnit(int32_t i, char* t) override { note("parameterUnit " + args(i, t)); }
    void parameterText(int32_t i, char* t) override { note("parameterText " + args(i, t)); }
    void parameterName(int32_t i, char* t) override { note("parameterName " + args(i, t)); }
    float levelValue() override {
        note("levelValue");
        return 0.5f;
    }
    // The two answers differ, so the returned size as well as the log reveals which value of the
    // flag arrived. Nothing is stored through data.
    int32_t saveChunk(void** data, bool oneProgram) override {
        note("saveChunk " + same(data) + " " + std::to_string(oneProgram));
        return oneProgram ? 288 : 9216;
    }
    int32_t loadChunk(void* data, int32_t size, bool oneProgram) override {
        note("loadChunk " + same(data) + " " + std::to_string(size) + " " +
             std::to_string(oneProgram));
        return 1;
    }
    // The rate is cut to a whole number only to keep the log short: 48000.0f is logged as 48000,
    // not 48000.000000.
    void changeSampleRate(float rate) override {
        note("changeSampleRate " + std::to_string(static_cast<int>(rate)));
    }
    void changeBlockFrames(int32_t frames) override {
        note("changeBlockFrames " + std::to_string(frames));
    }
    void deactivate() override { note("deactivate"); }
    void activate() override { note("activate"); }

    std::string log;

private:
    // Calls are joined with "; ", so a second, unexpected call lengthens the log and fails the
    // comparison instead of replacing the first entry.
    void note(const std::string& line) { log += (log.empty() ? "" : "; ") + line; }
    std::string same(const void* pointer) const { return pointer == expectedPointer ? "p" : "?"; }
    std::string args(int32_t index, const void* pointer) const {
        return std::to_string(index) + " " + same(pointer);
    }
    void* expectedPointer;
};

TEST(BaseDispatch, CodesReachTheirOperationsWithTheirArguments) {
    char buffer[64] = {};
    struct Case {
        int32_t opcode, index, value;
        bool pointer;
        float opt;
        const char* calls;
        int32_t answer;
    };
    // Each row gives the host's arguments, the expected log and the answer. Only the argument that
    // an operation uses may matter: the chunk codes take their flag from the index, where any
    // non-zero number counts, so index 7 with size 288 is logged as "loadChunk p 288 1".
    // Activation looks at the value, and -1 activates just as 5 does.
    const Case cases[] = {
        {0, 0, 0, false, 0.0f, "onOpen", 0},
        {1, 0, 0, false, 0.0f, "onClose", 0},
        {2, 0, 3, false, 0.0f, "selectProgram 3", 0},
        {2, 0, 0, false, 0.0f, "selectProgram 0", 0},
        {2, 0, 4, false, 0.0f, "", 0},  // equal to the program count: ignored
        {2, 0, -1, false, 0.0f, "", 0},
        {2, 3, 9, false, 0.0f, "", 0},  // the index argument is not the program
        {3, 0, 0, false, 0.0f, "currentProgramIndex", 3},
        {4, 0, 0, true, 0.0f, "renameProgram p", 0},
        {5, 0, 0, true, 0.0f, "programName p", 0},
        {6, 2, 0, true, 0.0f, "parameterUnit 2 p", 0},
        {7, 5, 0, true, 0.0f, "parameterText 5 p", 0},
        {8, 1, 0, true, 0.0f, "parameterName 1 p", 0},
        {9, 0, 0, false, 0.0f, "levelValue", 16383},
        {10, 0, 0, false, 48000.0f, "changeSampleRate 48000", 0},
        {11, 0, 512, false, 0.0f, "changeBlockFrames 512", 0},
        {12, 0, 5, false, 0.0f, "activate", 0},
        {12, 0, -1, false, 0.0f, "activate", 0},
        {12, 0, 0, false, 0.0f, "deactivate", 0},
        {23, 1, 0, true, 0.0f, "saveChunk p 1", 288},
        {23, 0, 0, true, 0.0f, "saveChunk p 0", 9216},
        {24, 7, 288, true, 0.0f, "loadChunk p 288 1", 1},
        {24, 0, 9216, true, 0.0f, "loadChunk p 9216 0", 1},
        // A null pointer never reaches an operation that reads or writes through it.
        {4, 0, 0, false, 0.0f, "", 0},
        {5, 0, 0, false, 0.0f, "", 0},
        {7, 0, 0, false, 0.0f, "", 0},
        {23, 1, 0, false, 0.0f, "", 0},
        {24, 1, 288, false, 0.0f, "", 0},
        // Without an editor the editor codes reach nothing.
        {13, 0, 0, true, 0.0f, "", 0},
        {14, 0, 0, true, 0.0f, "", 0},
        {15, 0, 0, false, 0.0f, "", 0},
        {19, 0, 0, false, 0.0f, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("opcode " + std::to_string(c.opcode) + " value " + std::to_string(c.value));
        // A new effect per row starts with an empty log, so the comparison below covers this row's
        // calls alone, and an empty expected text means that no logged operation was reached.
        RoutingBaseEffect effect(buffer);
        EXPECT_EQ(
            dispatchAsHost(effect, c.opcode, c.index, c.value, c.pointer ? buffer : nullptr, c.opt),
            c.answer);
        EXPECT_EQ(effect.log, c.calls);
    }
}

// The rate travels in opt, while the frame count and the program travel in value. Program 2 is
// below the program count of 4; an index outside 0 to 3 would be ignored and the last check would
// still read the old program.
TEST(BaseDispatch, SampleRateBlockFramesAndProgramAreStoredByDefault) {
    BareBaseEffect effect;
    EXPECT_EQ(effect.currentSampleRate(), 44100.0f);
    EXPECT_EQ(effect.currentBlockFrames(), 1024);
    dispatchAsHost(effect, opSampleRate, 0, 0, nullptr, 96000.0f);
    dispatchAsHost(effect, opBlockFrames, 0, 256, nullptr, 0.0f);
    dispatchAsHost(effect, opSelectProgram, 0, 2, nullptr, 0.0f);
    EXPECT_EQ(effect.currentSampleRate(), 96000.0f);
    EXPECT_EQ(effect.currentBlockFrames(), 256);
    EXPECT_EQ(dispatchAsHost(effect, opCurrentProgram, 0, 0, nullptr, 0.0f), 2);
}

// Lets the table feed any float into the level query, including values no real level would have.
class LevelEffect : public BareBaseEffect {
public:
    float levelValue() override { return level; }
    float level = 0.0f;
};

TEST(BaseDispatch, LevelIsScaledTo16BitsAndTruncatedTowardZero) {
    struct Case {
        float level;
        int32_t answer;
    };
    const Case cases[] = {
        {0.5f, 16383},
        {-0.5f, -16383},
        {1.0f, 32767},
        {0.00003f, 0},
        {2.0f, 65534},
        {-0.00003f, 0},
        {1.0e10f, std::numeric_limits<int32_t>::max()},
        {-1.0e10f, std::numeric_limits<int32_t>::min()},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        LevelEffect effect;
        effect.level = c.level;
        EXPECT_EQ(dispatchAsHost(effect, opLevel, 0, 0, nullptr, 0.0f), c.answer);
    }
}

TEST(BaseDispatch, EditorCodesReachTheAttachedEditor) {
    BareBaseEffect effect;
    std::vector<std::string> log;
    // The editor attaches itself on construction and the effect deletes it, so the test must not.
    // The log is destroyed before the effect, which means the editor's destructor must not write
    // to it.
    auto* editor = new RecordingEditor(effect, log);
    EditorRect* rect = nullptr;
    // The host passes the address of its own pointer, and the editor's rectangle address is stored
    // through it.
    EXPECT_EQ(dispatchAsHost(effect, opEditorBounds, 0, 0, &rect, 0.0f), 1);
    EXPECT_EQ(static_cast<void*>(rect), static_cast<void*>(&editor->rectangleStandIn));
    EXPECT_EQ(dispatchAsHost(effect, opEditorBounds, 0, 0, nullptr, 0.0f), 0);
    // 0x40 is a made-up window handle that is only logged, as decimal 64. The answer 7 comes from
    // the editor's open and must reach the host unchanged.
    EXPECT_EQ(dispatchAsHost(effect, opEditorOpen, 0, 0, reinterpret_cast<void*>(0x40), 0.0f), 7);
    EXPECT_EQ(dispatchAsHost(effect, opEditorIdle, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(dispatchAsHost(effect, opEditorClose, 0, 0, nullptr, 0.0f), 0);
    // The rectangle query appears once although it was sent twice: the call with a null pointer
    // was answered 0 before it reached the editor.
    EXPECT_EQ(log, (std::vector<std::string>{"getEditorRect", "open 64", "idle", "close"}));
}

}  // namespace
