// The effect object through the descriptor: its record, names and capabilities, the bank of
// programs, renaming, switching on and off, and the two processing modes.
#include "tests/effect/EffectFixture.h"

#include <algorithm>
#include <cmath>

namespace {

// Exercises the effect's bank, names and capabilities through opcodes, then its sound through the
// two processing entries. The first half never switches the effect on: it follows edits and names
// between the working record and the bank. The second half judges hidden state by listening,
// mostly with an impulse through a fully wet reverb. Order matters there, because the sample rate
// and the link of the second input are taken up at activation, so a changed setting is heard only
// after switching on again.
const char* const factoryNames[11] = {
    "Standard",      "Small Box",
    "Room",          "Hall",
    "Plate",         "On Stage",
    "Long and Warm", "Early Reflections",
    "Cathedral",     "Spoken Voice Warmth",
    "Gated drums",
};

using EffectObject = EffectFixture;

TEST_F(EffectObject, NewEffectDescriptorAndBank) {
    const PluginDescriptor* d = host.descriptor();
    EXPECT_EQ(d->programCount, 32);
    EXPECT_EQ(d->parameterCount, 12);
    EXPECT_EQ(d->inputCount, 2);
    EXPECT_EQ(d->outputCount, 2);
    EXPECT_EQ(d->effectId, fourCharCode("KrZm"));
    // The editor (bit 0), bit 3, replacing and chunks.
    EXPECT_EQ(d->propertyFlags, 0x39u);
    // With the editor in place: keys are not used (-1, -1), the rotary mode is accepted (1).
    EXPECT_EQ(host.dispatch(59, 65, 0), -1);
    EXPECT_EQ(host.dispatch(60, 65, 0), -1);
    EXPECT_EQ(host.dispatch(61, 0, 2), 1);
    EXPECT_EQ(currentProgram(), 0);
    for (int32_t i = 0; i < 32; ++i) {
        EXPECT_EQ(programNameAt(i), i < 11 ? factoryNames[i] : "Empty") << "program " << i;
    }
    EXPECT_EQ(programName(), "Standard");
}

TEST_F(EffectObject, NamesAndCapabilities) {
    EXPECT_EQ(text(opEffectName), "Lirandomere");
    EXPECT_EQ(text(opProductName), "Lirandomere");
    EXPECT_EQ(text(opVendorName), "Hollowmar");
    char buffer[32];
    EXPECT_EQ(host.dispatch(opEffectName, 0, 0, buffer), 1);
    // The match is exact: a change of case, a trailing space or an empty word is answered with -1.
    const struct {
        const char* word;
        int32_t answer;
    } words[] = {{"1in1out", 1},  {"1in2out", 1},   {"2in2out", 1}, {"2in1out", -1},
                 {"2in2OUT", -1}, {"1in1out ", -1}, {"", -1},       {"receiveEvents", -1}};
    for (const auto& w : words) {
        EXPECT_EQ(host.dispatch(opCapability, 0, 0, const_cast<char*>(w.word)), w.answer)
            << '"' << w.word << '"';
    }
}

TEST_F(EffectObject, EditsSurviveARoundTripThroughAnotherProgram) {
    host.changeParameter(4, 0.25f);
    const std::string decayText = parameterText(4);
    selectProgram(3);
    EXPECT_EQ(currentProgram(), 3);
    EXPECT_EQ(programName(), "Hall");
    // Makes sure programs 0 and 3 differ in decay. Otherwise the check after the return would pass
    // even if nothing had been stored.
    EXPECT_NE(parameterText(4), decayText);
    selectProgram(0);
    EXPECT_EQ(parameterText(4), decayText);
    EXPECT_FLOAT_EQ(host.parameterValue(4), 0.25f);
    // Selecting the current program again keeps the edits too.
    host.changeParameter(0, 0.5f);
    // The edit must survive this call: reading the program back from the bank without first
    // storing the working record would lose it.
    selectProgram(0);
    EXPECT_EQ(parameterText(0), "50");
}

TEST_F(EffectObject, OutOfRangeSelectionsChangeNothing) {
    selectProgram(2);
    host.changeParameter(0, 0.9f);
    const std::vector<uint8_t> working = saveChunk(true);
    // 32 is the first index past the bank and -1 the last before it.
    for (int32_t index : {32, -1, 1000, INT32_MIN}) {
        SCOPED_TRACE(index);
        selectProgram(index);
        EXPECT_EQ(currentProgram(), 2);
        EXPECT_EQ(saveChunk(true), working);
    }
}

TEST_F(EffectObject, RenameReachesTheWorkingRecordAtOnce) {
    selectProgram(4);
    // The bank image stays readable until the bank changes, and renaming does not change it.
    void* bankImage = nullptr;
    // Keeps the effect's own pointer instead of a copy, so the lines below can watch the bank
    // itself change.
    ASSERT_EQ(host.dispatch(opSaveChunk, 0, 0, &bankImage), bankChunkBytes);
    const auto* bankRecords = static_cast<const char*>(bankImage);
    rename("Bright Plate");
    EXPECT_EQ(programName(), "Bright Plate");
    // For the current program the name comes from the working record, since the bank still holds
    // the old one, as the check two lines down shows.
    EXPECT_EQ(programNameAt(4), "Bright Plate");
    EXPECT_EQ(nameAt(saveChunk(true)), "Bright Plate");
    // The name of record 4 starts at byte 288 * 4 + 4 = 1156. Saving the single program just above
    // has not stored the working record in the bank.
    EXPECT_STREQ(bankRecords + 288 * 4 + recordOffset::name, "Plate");
    selectProgram(5);
    EXPECT_STREQ(bankRecords + 288 * 4 + recordOffset::name, "Bright Plate");
    EXPECT_EQ(programNameAt(4), "Bright Plate");  // saved into the bank when program 5 came in
    EXPECT_EQ(programName(), "On Stage");
    selectProgram(4);
    EXPECT_EQ(programName(), "Bright Plate");
}

TEST_F(EffectObject, LongNamesKeepTheirFirst31Characters) {
    const std::string longName(40, 'x');
    const std::vector<uint8_t> before = saveChunk(true);
    rename(longName);
    EXPECT_EQ(programName(), longName.substr(0, 31));
    EXPECT_EQ(programNameAt(0), longName.substr(0, 31));
    // Nothing beyond the name field was written.
    const std::vector<uint8_t> after = saveChunk(true);
    // The name field ends at byte 35, so everything from 36 on must be as it was before the
    // rename.
    EXPECT_TRUE(std::equal(after.begin() + 36, after.end(), before.begin() + 36));
    // An empty name is accepted and stored, not treated as a refusal.
    rename("");
    EXPECT_EQ(programName(), "");
}

TEST_F(EffectObject, ProgramNameAtBounds) {
    EXPECT_EQ(programNameAt(2, 5), "Room");  // the category is ignored
    EXPECT_EQ(programNameAt(31), "Empty");
    for (int32_t index : {32, -1}) {
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        // Dispatched directly, because the fixture's programNameAt would hide whether the buffer
        // had been written to.
        EXPECT_EQ(host.dispatch(opProgramNameAt, index, 0, buffer), 0) << index;
        EXPECT_EQ(buffer[0], '#') << index;
    }
}

TEST_F(EffectObject, NullTextPointersAreRefused) {
    for (int32_t opcode :
         {opRenameProgram, opProgramName, opParameterName, opParameterText, opParameterUnit}) {
        EXPECT_EQ(host.dispatch(opcode, 0, 0, nullptr), 0) << opcode;
    }
    EXPECT_EQ(host.dispatch(opProgramNameAt, 0, 0, nullptr), 0);
    EXPECT_EQ(host.dispatch(opEffectName, 0, 0, nullptr), 0);
    // Only a "yes" would be wrong here, so the test leaves open which other answer comes.
    EXPECT_NE(host.dispatch(opCapability, 0, 0, nullptr), 1);
    // The refused rename at the start of the loop has left the name alone.
    EXPECT_EQ(programName(), "Standard");
}

// ---- switching on and processing ----

class EffectProcessing : public EffectFixture {
protected:
    // About 186 ms at 44100 Hz and 85 ms at 96000 Hz, which leaves room for program 0's 20 ms
    // pre-delay at both rates.
    static constexpr int32_t frames = 8192;

    // The reverb's answer to an impulse on both inputs: the first sample of output 0 that
    // differs from what the host's buffer held (all wet, so no dry sample hides it).
    int32_t firstWetSample() {
        // The parameter stays at 0 after the call. The impulse also leaves its echoes in the
        // lines, so they must be silenced by switching off or on before the next measurement, or
        // the old tail would be found first.
        host.changeParameter(11, 0.0f);
        std::vector<float> in(frames, 0.0f), out0(frames, 0.0f), out1(frames, 0.0f);
        in[0] = 1.0f;
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {out0.data(), out1.data()};
        host.processReplace(inputs, outputs, frames);
        for (int32_t j = 0; j < frames; ++j)
            if (out0[j] != 0.0f) return j;
        // Silence gives -1, which is why a caller checks for a positive result before using it as
        // a reference.
        return -1;
    }
};

TEST_F(EffectProcessing, ActivationAsksRateThenLinkOfTheSecondInput) {
    // Drops whatever was asked while the effect was being opened, so the list holds only what
    // activation sends.
    host.clearRequests();
    activate();
    const std::vector<RecordedRequest> sent = host.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].request, reqSampleRate);
    EXPECT_EQ(sent[1].request, reqLinked);
    EXPECT_EQ(sent[1].index, 1);
    EXPECT_EQ(sent[1].value, 0);
    EXPECT_EQ(sent[0].descriptor, host.descriptor());
    host.clearRequests();
    deactivate();
    EXPECT_TRUE(host.requests().empty());
}

// In stereo each channel has its own tank (the right one's lines are longer), so the two
// outputs differ; in mono only input 0 is reverberated.
TEST_F(EffectProcessing, UnlinkedSecondInputGivesMonoProcessing) {
    const auto outputsDiffer = [this] {
        host.changeParameter(11, 0.0f);  // all wet
        std::vector<float> in(frames, 0.0f), out0(frames, 0.0f), out1(frames, 0.0f);
        in[0] = 1.0f;
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {out0.data(), out1.data()};
        host.processReplace(inputs, outputs, frames);
        const bool rightReverberates =
            std::any_of(out1.begin(), out1.end(), [](float s) { return s != 0.0f; });
        return rightReverberates && out0 != out1;  // a copy of the left is no tank of its own
    };
    // The answer works the other way round from what its name suggests: 0 means linked, while 1
    // and -1 both count as unlinked.
    host.setAnswer(reqLinked, 1);
    activate();
    EXPECT_FALSE(outputsDiffer());
    host.setAnswer(reqLinked, -1);
    deactivate();
    activate();
    EXPECT_FALSE(outputsDiffer());
    host.setAnswer(reqLinked, 0);  // linked again: stereo from the next switch-on
    // The effect is still switched on from before, so the new answer has not been asked for yet
    // and processing stays mono.
    EXPECT_FALSE(outputsDiffer());
    deactivate();
    activate();
    EXPECT_TRUE(outputsDiffer());
}

TEST_F(EffectProcessing, SampleRateTakesEffectAtTheNextActivation) {
    activate();
    const int32_t at44100 = firstWetSample();
    ASSERT_GT(at44100, 0);
    // Sent while the effect is on, so it is only noted for the next activation.
    host.dispatch(opSampleRate, 0, 0, nullptr, 96000.0f);
    deactivate();  // silences the lines, still at the rate they were prepared for
    // Processing goes on after switching off, so the old rate can still be measured here.
    EXPECT_EQ(firstWetSample(), at44100);
    activate();
    // The same time takes 96000 / 44100, about 2.18 times, as many samples: a delay of 882 samples
    // (20 ms) becomes 1920. The tolerance leaves room for positions being whole samples.
    EXPECT_NEAR(firstWetSample(), at44100 * (96000.0 / 44100.0), 8.0);
    // This opcode carries the block size in value and the rate in the float argument, and must set
    // the rate just as opSampleRate does.
    host.dispatch(opBlockFramesAndRate, 0, 512, nullptr, 44100.0f);
    deactivate();
    activate();
    EXPECT_EQ(firstWetSample(), at44100);
}

TEST_F(EffectProcessing, HostRateAnswerIsNotTaken) {
    host.setAnswer(reqSampleRate, 96000);
    activate();
    // Had the answer of 96000 been used, the echo would come more than twice as late as in the
    // second measurement, where the host answers 0.
    const int32_t withAnswer = firstWetSample();
    host.setAnswer(reqSampleRate, 0);
    deactivate();
    activate();
    EXPECT_EQ(firstWetSample(), withAnswer);
}

TEST_F(EffectProcessing, AddingLeavesTheDryOutReplacingPutsItIn) {
    activate();
    constexpr int32_t n = 512;  // shorter than the first echo of program 0
    // The 0.5 already in the outputs shows whether anything was added. While no echo has arrived,
    // it must stay exactly 0.5, because adding leaves out the dry signal.
    std::vector<float> in(n), out0(n, 0.5f), out1(n, 0.5f);
    for (int32_t j = 0; j < n; ++j) in[j] = std::sin(0.05f * static_cast<float>(j));
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {out0.data(), out1.data()};
    host.processAdd(inputs, outputs, n);
    for (int32_t j = 0; j < n; ++j) ASSERT_EQ(out0[j], 0.5f) << j;
    // Silences the lines, which already hold the first 512 samples. An echo 882 samples behind
    // would otherwise reach the second block at sample 370 and spoil the exact comparison.
    deactivate();
    activate();
    host.processReplace(inputs, outputs, n);
    // Wet/Dry stands at 50-50 here, and the dry signal still comes through at full level.
    for (int32_t j = 0; j < n; ++j) ASSERT_EQ(out0[j], in[j]) << j;
    for (int32_t j = 0; j < n; ++j) ASSERT_EQ(out1[j], in[j]) << j;
}

TEST_F(EffectProcessing, WildSampleRatesStillGiveFiniteSound) {
    for (float rate : {0.0f, -44100.0f, std::nanf(""), INFINITY, 1e9f, 1.0f}) {
        SCOPED_TRACE(rate);
        host.dispatch(opSampleRate, 0, 0, nullptr, rate);
        // The rate is taken up only at activation. In the first round this switches off an effect
        // that was never on, which must do no harm.
        deactivate();
        activate();
        std::vector<float> in(256, 0.5f), out0(256), out1(256);
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {out0.data(), out1.data()};
        host.processReplace(inputs, outputs, 256);
        for (float s : out0) ASSERT_TRUE(std::isfinite(s));
    }
}

TEST_F(EffectProcessing, MalformedBlocksAreIgnored) {
    activate();
    std::vector<float> in(64, 1.0f), out0(64, 3.0f), out1(64, 3.0f);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {out0.data(), out1.data()};
    // The four calls each break one thing: no inputs, no outputs, a negative frame count and a
    // count of zero. The 3.0 in the buffers would give away any write.
    host.processReplace(nullptr, outputs, 64);
    host.processAdd(inputs, nullptr, 64);
    host.processReplace(inputs, outputs, -64);
    host.processReplace(inputs, outputs, 0);
    for (float s : out0) ASSERT_EQ(s, 3.0f);
}

TEST_F(EffectProcessing, NothingHappensBeforeTheFirstActivation) {
    std::vector<float> in(64, 1.0f), out0(64, 3.0f), out1(64, 3.0f);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {out0.data(), out1.data()};
    // Unlike after a later switch-off, where sound still comes out, neither entry may touch the
    // buffers before anything has been prepared.
    host.processReplace(inputs, outputs, 64);
    host.processAdd(inputs, outputs, 64);
    for (float s : out0) ASSERT_EQ(s, 3.0f);
}

}  // namespace
