// The record every effect fills for the host, its entries and the flag setters.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/EffectOpcode.h"
#include "tests/host/TestDoubles.h"

namespace {

// Checks the record right after construction, before any setter has run. The program and parameter
// counts come from the constructor's arguments; the other values are the base layer's own.
TEST(Descriptor, FreshBaseRecordHoldsTheBaseValuesAndZeroElsewhere) {
    BareBaseEffect effect(nullptr, 32, 12);
    const PluginDescriptor& d = *effect.pluginDescriptor();
    EXPECT_EQ(d.signature, 0x4B656C50);  // "KelP", first character most significant
    EXPECT_EQ(d.programCount, 32);
    EXPECT_EQ(d.parameterCount, 12);
    EXPECT_EQ(d.inputCount, 1);
    EXPECT_EQ(d.outputCount, 2);
    EXPECT_EQ(d.propertyFlags, 0u);
    EXPECT_EQ(d.reservedWord1, 0);
    EXPECT_EQ(d.reservedWord2, 0);
    EXPECT_EQ(d.hostValue1, 0);
    EXPECT_EQ(d.hostValue2, 0);
    EXPECT_EQ(d.hostValue3, 0);
    EXPECT_EQ(d.scaleFactor, 1.0f);
    // The cast selects the EffectBase part of the object, since that is the address the record
    // must hold for the entries to find their way back to the effect.
    EXPECT_EQ(d.effectObject, static_cast<EffectBase*>(&effect));
    EXPECT_EQ(d.sparePointer, nullptr);
    EXPECT_EQ(d.effectId, 0x4E6F4566);  // "NoEf"
    EXPECT_EQ(d.effectVersion, 1);
    // Sized from the field itself, so the comparison still covers the whole tail if its length
    // changes.
    const uint8_t zeros[sizeof d.reservedTail] = {};
    EXPECT_EQ(std::memcmp(d.reservedTail, zeros, sizeof zeros), 0);
    // The way back from record to effect must return the same object, and a null record must give
    // a null effect instead of being read.
    EXPECT_EQ(effectFromDescriptor(effect.pluginDescriptor()), &effect);
    EXPECT_EQ(effectFromDescriptor(nullptr), nullptr);
    // Four-character codes keep the first character in the most significant byte, so the
    // bytes of the stored record read the code backwards.
    EXPECT_EQ(std::memcmp(&d.signature, "PleK", 4), 0);
    // The characters K, r, Z and m are 0x4B, 0x72, 0x5A and 0x6D, placed from the top byte down.
    EXPECT_EQ(fourCharCode("KrZm"), 0x4B725A6D);
}

// Every setter gets a different number, so a setter that stored into a neighbouring field would be
// noticed.
TEST(Descriptor, FieldSettersStoreIntoTheRecord) {
    BareBaseEffect effect;
    effect.setEffectId(fourCharCode("KrZm"));
    effect.setInputCount(2);
    effect.setOutputCount(6);
    effect.setHostValue1(11);
    effect.setHostValue2(22);
    effect.setHostValue3(33);
    const PluginDescriptor& d = *effect.pluginDescriptor();
    EXPECT_EQ(d.effectId, 0x4B725A6D);
    EXPECT_EQ(d.inputCount, 2);
    EXPECT_EQ(d.outputCount, 6);
    EXPECT_EQ(d.hostValue1, 11);
    EXPECT_EQ(d.hostValue2, 22);
    EXPECT_EQ(d.hostValue3, 33);
}

// Every setter owns exactly one bit: from all-clear it sets only that bit, from all-set it
// clears only that bit.
TEST(Descriptor, EachFlagSetterChangesOnlyItsBit) {
    // Wrapping each setter in a function object lets one loop run the same checks on all of them.
    // Bit 0x1 is missing because it follows the attached editor and has its own test below.
    struct Case {
        const char* name;
        uint32_t bit;
        std::function<void(BareExtendedEffect&, bool)> set;
    };
    const Case cases[] = {
        {"setFlagBit1", 0x2, [](BareExtendedEffect& e, bool on) { e.setFlagBit1(on); }},
        {"setFlagBit2", 0x4, [](BareExtendedEffect& e, bool on) { e.setFlagBit2(on); }},
        {"setFlagBit3", 0x8, [](BareExtendedEffect& e, bool on) { e.setFlagBit3(on); }},
        {"setReplaceFlag", 0x10, [](BareExtendedEffect& e, bool on) { e.setReplaceFlag(on); }},
        {"setChunkFlag", 0x20, [](BareExtendedEffect& e, bool on) { e.setChunkFlag(on); }},
        {"setFlagBit8", 0x100, [](BareExtendedEffect& e, bool on) { e.setFlagBit8(on); }},
        {"setFlagBit9", 0x200, [](BareExtendedEffect& e, bool on) { e.setFlagBit9(on); }},
        {"setFlagBit10", 0x400, [](BareExtendedEffect& e, bool on) { e.setFlagBit10(on); }},
        {"setFlagBit11", 0x800, [](BareExtendedEffect& e, bool on) { e.setFlagBit11(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BareExtendedEffect effect;
        // Must be a reference: the loop reads what the setters store and also writes the all-set
        // pattern straight into the record.
        uint32_t& flags = effect.pluginDescriptor()->propertyFlags;
        c.set(effect, true);
        EXPECT_EQ(flags, c.bit);
        // Setting twice must change nothing. For 0x10, a setter that toggled would fall back to 0
        // and one that added would reach 0x20.
        c.set(effect, true);
        EXPECT_EQ(flags, c.bit);
        // Starting from all ones makes any wrongly cleared neighbour visible: after clearing 0x10
        // the word must be 0xFFFFFFEF.
        flags = 0xFFFFFFFFu;
        c.set(effect, false);
        EXPECT_EQ(flags, ~c.bit);
    }
}

// With the chunk flag 0x20 and bit 3 (0x8) already set, the editor's 0x1 makes 0x29. Detaching
// must return to 0x28, leaving the other two alone.
TEST(Descriptor, AttachEditorSetsAndClearsOnlyTheEditorFlag) {
    BareBaseEffect effect;
    effect.setChunkFlag(true);
    effect.setFlagBit3(true);
    std::vector<std::string> log;
    auto* editor = new RecordingEditor(effect, log);
    EXPECT_EQ(effect.attachedEditor(), editor);
    EXPECT_EQ(effect.pluginDescriptor()->propertyFlags, 0x29u);
    effect.attachEditor(nullptr);
    EXPECT_EQ(effect.attachedEditor(), nullptr);
    EXPECT_EQ(effect.pluginDescriptor()->propertyFlags, 0x28u);
    // Detaching hands the editor back without deleting it, so the test has to. Had it stayed
    // attached, the effect would delete it as well.
    delete editor;
}

// An effect that logs what its entries deliver, and counts its destruction.
class EntryEffect : public BareBaseEffect {
public:
    // Log and counter are references to the test's locals because they are read after the effect
    // has been destroyed.
    EntryEffect(std::vector<std::string>& log, int& destroyed) : log(log), destroyed(destroyed) {}
    ~EntryEffect() override { ++destroyed; }
    // Logs a 1 for each array pointer that is the effect's own, so "add 11 64" means both arrived
    // unchanged together with 64 frames.
    void processAdd(float** in, float** out, int32_t frames) override {
        log.push_back("add " + std::to_string(in == inputs) + std::to_string(out == outputs) + " " +
                      std::to_string(frames));
    }
    void processReplace(float** in, float** out, int32_t frames) override {
        log.push_back("replace " + std::to_string(in == inputs) + std::to_string(out == outputs) +
                      " " + std::to_string(frames));
    }
    void changeParameter(int32_t index, float value) override {
        log.push_back("change " + std::to_string(index) + " " + std::to_string(value));
    }
    float parameterValue(int32_t index) override { return 0.25f * static_cast<float>(index); }
    // Replaces the whole dispatcher, so the base layer's handling of each code, its call of
    // onClose included, does not run for this effect.
    int32_t dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer,
                     float opt) override {
        log.push_back("dispatch " + std::to_string(opcode) + " " + std::to_string(index) + " " +
                      std::to_string(value) + " " + std::to_string(pointer == this) + " " +
                      std::to_string(opt));
        // The 99 for opcode 1 differs from the 1 that the entry must answer, which proves that the
        // entry does not pass on dispatch's result when closing. For other codes the 5 must come
        // through.
        return opcode == 1 ? 99 : 5;
    }
    // Would appear in the log if the entry called the hook itself in addition to dispatch.
    void onClose() override { log.push_back("onClose"); }

    float* inputs[2] = {};
    float* outputs[2] = {};

private:
    std::vector<std::string>& log;
    int& destroyed;
};

TEST(Descriptor, EntriesForwardTheirArgumentsUnchanged) {
    std::vector<std::string> log;
    int destroyed = 0;
    // Allocated with new because the close entry deletes it; an effect on the stack could not be
    // used here.
    auto* effect = new EntryEffect(log, destroyed);
    PluginDescriptor* d = effect->pluginDescriptor();
    d->processAddEntry(d, effect->inputs, effect->outputs, 64);
    d->processReplaceEntry(d, effect->inputs, effect->outputs, 17);
    d->changeParameterEntry(d, 3, 0.5f);
    // Index 2 gives 0.25 * 2 = 0.5, so this checks both the index going in and the value coming
    // out.
    EXPECT_EQ(d->parameterValueEntry(d, 2), 0.5f);
    EXPECT_EQ(d->dispatchEntry(d, 9, -4, 123456, effect, 2.5f), 5);
    EXPECT_EQ(log, (std::vector<std::string>{"add 11 64", "replace 11 17", "change 3 0.500000",
                                             "dispatch 9 -4 123456 1 2.500000"}));
    // Opcode 1 runs dispatch, then destroys the effect and its editor, and answers 1.
    int editorsDestroyed = 0;
    new RecordingEditor(*effect, log, &editorsDestroyed);
    log.clear();
    // The effect no longer exists after this call, so the checks that follow read only the test's
    // locals.
    EXPECT_EQ(d->dispatchEntry(d, opClose, 1, 2, nullptr, 0.0f), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"dispatch 1 1 2 0 0.000000"}));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(editorsDestroyed, 1);
}

TEST(Descriptor, CloseRunsTheCloseHookBeforeDestruction) {
    std::vector<std::string> log;
    int destroyed = 0;
    // Keeps the inherited dispatcher, unlike EntryEffect, so that opClose really reaches onClose.
    // The hook has to run before deletion starts: called from a base destructor, a virtual call
    // would no longer reach this override.
    struct HookEffect : BareBaseEffect {
        HookEffect(std::vector<std::string>& log, int& destroyed)
            : log(log),
              destroyed(destroyed) {}
        ~HookEffect() override {
            log.push_back("destroyed");
            ++destroyed;
        }
        void onClose() override { log.push_back("onClose"); }
        std::vector<std::string>& log;
        int& destroyed;
    };
    auto* effect = new HookEffect(log, destroyed);
    PluginDescriptor* d = effect->pluginDescriptor();
    EXPECT_EQ(d->dispatchEntry(d, opClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"onClose", "destroyed"}));
    EXPECT_EQ(destroyed, 1);
}

// The host is plain C: an exception must end at the entry, as the entry's null answer.
TEST(Descriptor, NoExceptionLeavesAnEntry) {
    // Each override throws a different kind of exception, and the destructor counts, so the test
    // can tell that closing still deletes the effect.
    struct ThrowingEffect : BareBaseEffect {
        explicit ThrowingEffect(int& destroyed) : destroyed(destroyed) {}
        ~ThrowingEffect() override { ++destroyed; }
        void processAdd(float**, float**, int32_t) override { throw std::runtime_error("add"); }
        void processReplace(float**, float**, int32_t) override { throw std::bad_alloc(); }
        // An int is not derived from std::exception, so an entry that caught only that type would
        // let this one escape.
        void changeParameter(int32_t, float) override { throw 5; }
        float parameterValue(int32_t) override { throw std::runtime_error("read"); }
        void activate() override { throw std::bad_alloc(); }
        void onClose() override { throw std::runtime_error("close"); }
        int& destroyed;
    };
    int destroyed = 0;
    auto* effect = new ThrowingEffect(destroyed);
    PluginDescriptor* d = effect->pluginDescriptor();
    // The value 1 selects activate, which throws; the entry turns that into the answer 0.
    EXPECT_EQ(d->dispatchEntry(d, opActivation, 0, 1, nullptr, 0.0f), 0);
    // Null buffers are harmless here, as the overrides throw without looking at them.
    d->processAddEntry(d, nullptr, nullptr, 1);
    d->processReplaceEntry(d, nullptr, nullptr, 1);
    d->changeParameterEntry(d, 0, 0.5f);
    EXPECT_EQ(d->parameterValueEntry(d, 0), 0.0f);
    // Even a failing close hook leaves the host with the effect gone.
    EXPECT_EQ(d->dispatchEntry(d, opClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(destroyed, 1);
}

TEST(Descriptor, EntriesGivenANullRecordAnswerNothing) {
    BareBaseEffect effect;
    PluginDescriptor* d = effect.pluginDescriptor();
    // The record d only supplies the function pointers; the null first argument is what is tested.
    // The identify code is a telling choice because it answers non-zero for a real record.
    EXPECT_EQ(d->dispatchEntry(nullptr, opIdentify, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(d->parameterValueEntry(nullptr, 0), 0.0f);
    d->changeParameterEntry(nullptr, 0, 1.0f);
    d->processAddEntry(nullptr, nullptr, nullptr, 16);
    d->processReplaceEntry(nullptr, nullptr, nullptr, 16);
}

}  // namespace
