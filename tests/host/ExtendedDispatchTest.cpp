// The extended layer's dispatcher: default answers for every code, the arguments each
// handler receives, and the hand-over of the other codes to the base layer.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "host/EffectOpcode.h"
#include "tests/host/TestDoubles.h"

namespace {

// Sends everything but the close code through the record's entry, so exceptions and null records
// are treated as for a real host. Closing goes to dispatch directly because the entry would delete
// an effect that lives on the stack.
int32_t dispatchAsHost(EffectBase& effect, int32_t opcode, int32_t index, int32_t value,
                       void* pointer, float opt) {
    if (opcode == opClose) return effect.dispatch(opcode, index, value, pointer, opt);
    PluginDescriptor* d = effect.pluginDescriptor();
    return d->dispatchEntry(d, opcode, index, value, pointer, opt);
}

// The 1 expected for code 57 is the inverted answer of a default handler that returns false; the
// routing test below returns true there and expects 0.
TEST(ExtendedDispatch, EveryCodeAnswersItsDefault) {
    // Every code not listed answers 0.
    const std::map<int32_t, int32_t> nonZero = {
        {22, 0x4E764566}, {26, 1}, {28, 1},    {31, 1},  {32, 1},
        {43, 1},          {57, 1}, {58, 2200}, {63, -1},
    };
    std::vector<int32_t> codes;
    for (int32_t code = 0; code <= 68; ++code) codes.push_back(code);
    for (int32_t code : {69, 70, 100, 1000, -1, std::numeric_limits<int32_t>::max()})
        codes.push_back(code);
    for (int32_t code : codes) {
        SCOPED_TRACE("opcode " + std::to_string(code));
        // A new effect per code matters here because code 43 stores a frame count and a rate as a
        // side effect.
        BareExtendedEffect effect;
        char text[16];
        std::strcpy(text, "untouched");
        auto found = nonZero.find(code);
        const int32_t expected = found == nonZero.end() ? 0 : found->second;
        EXPECT_EQ(dispatchAsHost(effect, code, 0, 0, text, 0.0f), expected);
        // Only the base layer's text queries write by default. The extended name queries 45, 47
        // and 48 answer 0 and must leave the host's buffer as it was.
        const bool writesEmpty = code >= opProgramName && code <= opParameterName;
        EXPECT_STREQ(text, writesEmpty ? "" : "untouched");
    }
}

// Logs the arguments that reach the handlers worth checking, and answers through them.
class RoutingExtendedEffect : public BareExtendedEffect {
public:
    explicit RoutingExtendedEffect(void* expectedPointer) : expectedPointer(expectedPointer) {}
    // Takes the category first, while the host sends it in value and the program in index, so
    // index 5 with value 2 must be logged as "2 5".
    bool programNameAt(int32_t category, int32_t index, char* text) override {
        note("programNameAt " + std::to_string(category) + " " + std::to_string(index) + " " +
             same(text));
        return true;
    }
    // The flag is logged as a number, so any non-zero value from the host, such as 7 or -2, must
    // show up as 1.
    void handleOpcode31(int32_t index, bool on) override { note("31 " + two(index, on)); }
    void handleOpcode32(int32_t index, bool on) override { note("32 " + two(index, on)); }
    // Here the flag comes from the index and the number from the value: index 9 with value 4 is
    // logged as "4 1".
    bool handleOpcode38(void* pointer, int32_t value, bool flag) override {
        note("38 " + same(pointer) + " " + two(value, flag));
        return true;
    }
    bool handleOpcode42(int32_t value, void* pointer) override {
        note("42 " + std::to_string(value) + " " + same(pointer));
        return true;
    }
    bool handleOpcode44(bool on) override {
        note("44 " + std::to_string(on));
        return true;
    }
    bool effectName(char* text) override { return named("effectName", text); }
    bool vendorName(char* text) override { return named("vendorName", text); }
    bool productName(char* text) override { return named("productName", text); }
    // Answers 12, not a mere yes, to check that this handler's number is passed on instead of
    // being reduced to 1.
    int32_t handleOpcode50(int32_t index, int32_t value, void* pointer, float opt) override {
        note("50 " + two(index, value) + " " + same(pointer) + " " + std::to_string(opt));
        return 12;
    }
    // Unlike the name queries, this handler is reached with a null pointer too, so it has to test
    // the word before comparing it.
    int32_t capability(const char* word) override {
        note(std::string("capability ") + (word == nullptr ? "null" : word));
        return word != nullptr && std::strcmp(word, "2in2out") == 0 ? 1 : -1;
    }
    bool handleOpcode57() override {
        note("57");
        return true;
    }
    bool handleOpcode65(int32_t index) override {
        note("65 " + std::to_string(index));
        return true;
    }
    // The direct store of opcode 43 must not come through these.
    void changeSampleRate(float) override { note("changeSampleRate"); }
    void changeBlockFrames(int32_t) override { note("changeBlockFrames"); }
    void activate() override { note("activate"); }

    std::string log;

private:
    void note(const std::string& line) { log += (log.empty() ? "" : "; ") + line; }
    std::string same(const void* pointer) const { return pointer == expectedPointer ? "p" : "?"; }
    // Takes integers so that one helper serves both number pairs and a number with a flag; a bool
    // converts to 0 or 1.
    static std::string two(int32_t a, int32_t b) {
        return std::to_string(a) + " " + std::to_string(b);
    }
    // Leaves the text unwritten, so the shared word still reads "2in2out" when the capability row
    // is reached.
    bool named(const char* name, char* text) {
        note(std::string(name) + " " + same(text));
        return true;
    }
    void* expectedPointer;
};

TEST(ExtendedDispatch, HandlersReceiveTheirArguments) {
    // Serves two purposes: its address is the pointer the handlers must receive, and its content
    // is the word for the capability query.
    char word[16] = "2in2out";
    struct Case {
        int32_t opcode, index, value;
        bool pointer;
        float opt;
        const char* calls;
        int32_t answer;
    };
    const Case cases[] = {
        {29, 5, 2, true, 0.0f, "programNameAt 2 5 p", 1},  // value is the category
        {29, 5, 2, false, 0.0f, "", 0},
        {31, 3, 7, false, 0.0f, "31 3 1", 1},
        {31, 3, 0, false, 0.0f, "31 3 0", 1},
        {32, 4, -2, false, 0.0f, "32 4 1", 1},
        {38, 9, 4, true, 0.0f, "38 p 4 1", 1},
        {38, 0, 4, true, 0.0f, "38 p 4 0", 1},
        {42, 0, 6, true, 0.0f, "42 6 p", 1},
        {44, 0, 2, false, 0.0f, "44 1", 1},
        {45, 0, 0, true, 0.0f, "effectName p", 1},
        {47, 0, 0, true, 0.0f, "vendorName p", 1},
        {48, 0, 0, true, 0.0f, "productName p", 1},
        {45, 0, 0, false, 0.0f, "", 0},
        {50, 3, 4, true, 1.5f, "50 3 4 p 1.500000", 12},
        {51, 0, 0, true, 0.0f, "capability 2in2out", 1},
        {51, 0, 0, false, 0.0f, "capability null", -1},
        {57, 0, 0, false, 0.0f, "57", 0},  // the answer inverts the handler's truth
        {65, 8, 0, false, 0.0f, "65 8", 1},
        {43, 0, 512, false, 48000.0f, "", 1},
        {12, 0, 1, false, 0.0f, "activate", 0},  // base codes pass through
        {10, 0, 0, false, 8000.0f, "changeSampleRate", 0},
        {69, 1, 1, true, 1.0f, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("opcode " + std::to_string(c.opcode));
        // Starts each row with an empty log. An empty expected log with answer 0 means the code
        // was stopped before its handler; for code 43 the answer is 1, since the dispatcher stores
        // the values itself.
        RoutingExtendedEffect effect(word);
        EXPECT_EQ(
            dispatchAsHost(effect, c.opcode, c.index, c.value, c.pointer ? word : nullptr, c.opt),
            c.answer);
        EXPECT_EQ(effect.log, c.calls);
    }
    RoutingExtendedEffect effect(word);
    // Same address, different text: the capability answer must depend on the word's content, not
    // on the pointer.
    std::strcpy(word, "1in8out");
    EXPECT_EQ(dispatchAsHost(effect, opCapability, 0, 0, word, 0.0f), -1);
}

// One code carries both settings, the frame count in value and the rate in opt.
TEST(ExtendedDispatch, BlockFramesAndRateAreStoredDirectly) {
    BareExtendedEffect effect;
    EXPECT_EQ(dispatchAsHost(effect, opBlockFramesAndRate, 0, 512, nullptr, 48000.0f), 1);
    EXPECT_EQ(effect.storedBlockFrames(), 512);
    EXPECT_EQ(effect.storedSampleRate(), 48000.0f);
}

// The category is asked before, during and after the flag is set, so an answer fixed at
// construction or kept from an earlier query would fail.
TEST(ExtendedDispatch, CategoryFollowsFlagBit8) {
    BareExtendedEffect effect;
    EXPECT_EQ(dispatchAsHost(effect, opCategory, 0, 0, nullptr, 0.0f), 0);
    effect.setFlagBit8(true);
    EXPECT_EQ(dispatchAsHost(effect, opCategory, 0, 0, nullptr, 0.0f), 2);
    effect.setFlagBit8(false);
    EXPECT_EQ(dispatchAsHost(effect, opCategory, 0, 0, nullptr, 0.0f), 0);
}

TEST(ExtendedDispatch, KeyAndKnobCodesReachTheEditor) {
    BareExtendedEffect effect;
    std::vector<std::string> log;
    auto* editor = new RecordingEditor(effect, log);
    // No attach call is needed, because the editor registers itself with the effect when
    // constructed.
    EXPECT_EQ(effect.editorObject(), editor);
    struct Case {
        int32_t opcode, index, value;
        float opt;
        const char* call;
        int32_t answer;
    };
    // The key record keeps the index, the value's low byte and the truncated opt's low byte.
    const Case cases[] = {
        {opKeyDown, 65, 0x1FF, 2.9f, "keyDown 65 255 2", -1},
        {opKeyUp, -3, 13, 0.0f, "keyUp -3 13 0", -1},
        {opKeyDown, 0, 0, 300.0f, "keyDown 0 0 44", -1},
        {opKeyDown, 0, 0, -1.5f, "keyDown 0 0 255", -1},
        {opKeyDown, 0, 0, std::numeric_limits<float>::quiet_NaN(), "keyDown 0 0 0", -1},
        {opKnobMode, 0, 2, 0.0f, "setRotaryMode 2", 1},
    };
    // The index passes through whole, sign included, while the other two are cut to a byte: 0x1FF
    // keeps 0xFF, which is 255; 300 is 0x12C and keeps 0x2C, which is 44; -1.5 truncates to -1,
    // whose low byte is 255. NaN must give 0 and so has to be caught before the conversion, which
    // C++ leaves undefined for it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // All rows share one effect and editor, so the log must be emptied before each call.
        log.clear();
        EXPECT_EQ(dispatchAsHost(effect, c.opcode, c.index, c.value, nullptr, c.opt), c.answer);
        EXPECT_EQ(log, std::vector<std::string>{c.call});
    }
}

}  // namespace
