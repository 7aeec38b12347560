// The twelve parameters as a host sees them through the descriptor: values, names, texts and
// units, and what out-of-range values from a host do.
#include "tests/effect/EffectFixture.h"

#include <cmath>
#include <limits>

namespace {

// Writes normalised floats by parameter index and compares what comes back as text, unit and
// value. Two tables hold the expectations: one for program 0 as it is loaded, one for single
// writes that each start from the same saved image. untouchedOrText fills its buffer first, so it
// can tell an operation that wrote nothing from one that wrote an empty text. The gate parameters
// are checked in the record's bytes, and the wild values also by processing blocks that must stay
// finite.
class EffectParameters : public EffectFixture {
protected:
    // Writes nothing: the buffer keeps its filler.
    std::string untouchedOrText(int32_t opcode, int32_t index) {
        char buffer[64];
        std::memset(buffer, '#', sizeof buffer);
        // Keeps the buffer a valid string even when the effect writes nothing.
        buffer[sizeof buffer - 1] = '\0';
        host.dispatch(opcode, index, 0, buffer);
        // Only the first character is examined, so a text that itself began with '#' would count
        // as untouched.
        return buffer[0] == '#' ? "<untouched>" : std::string(buffer);
    }
};

struct ProgramZeroRow {
    const char* name;
    const char* text;
    const char* unit;  // "<untouched>" where the unit operation writes nothing
    float normalized;
};

// The position in the table is the parameter index: 0 is Pre-Delay, 11 is Wet/Dry. Threshold runs
// evenly from -100 to -6 dB, so -26 dB reads as 74 / 94 = 0.7872.
const ProgramZeroRow programZero[12] = {
    {"Pre-Delay", "20", "ms", 0.2f},      {"HPF", "20", "Hz", 0.0f},
    {"LPF", "20.0", "kHz", 1.0f},         {"Room Size", "12", "<untouched>", 0.3937f},
    {"Decay", "2.33", "s", 0.6625f},      {"Damping", "50", "%", 0.5f},
    {"Gate", "OFF", "<untouched>", 0.0f}, {"Sensitivity", "50", "ms", 0.5f},
    {"Threshold", "-26", "dB", 0.7872f},  {"Fade-out", "20", "ms", 0.1f},
    {"Stereo mix", "0", "%", 0.0f},       {"Wet/Dry", "50-50", "%", 0.5f},
};

TEST_F(EffectParameters, ProgramZeroAsTheHostSeesIt) {
    for (int32_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(programZero[i].name);
        EXPECT_EQ(text(opParameterName, i), programZero[i].name);
        EXPECT_EQ(parameterText(i), programZero[i].text);
        EXPECT_EQ(untouchedOrText(opParameterUnit, i), programZero[i].unit);
        // The tolerance covers the four decimals of the table: 74 / 94 is really 0.78723.
        EXPECT_NEAR(host.parameterValue(i), programZero[i].normalized, 1e-4f);
    }
}

// readBack is separate from value because a write may be adjusted: Sensitivity written as 0
// becomes 1 ms and reads back as 0.01.
struct WriteCase {
    int32_t index;
    float value;
    const char* text;
    const char* unit;
    float readBack;
};

// Each write is made on program 0 as the factory made it, and read back through the entries.
const WriteCase writeCases[] = {
    {4, 0.0f, "26", "ms", 0.0f},
    {4, 0.5f, "1.09", "s", 0.5f},
    {4, 1.0f, "11.63", "s", 1.0f},
    {8, 0.0f, "-100", "dB", 0.0f},
    {8, 1.0f, "-6", "dB", 1.0f},
    {7, 0.0f, "1", "ms", 0.01f},  // exactly 0 is taken as 1 ms
    {1, 1.0f, "10.0", "kHz", 1.0f},
    {11, 0.375f, "63-38", "%", 0.375f},
    {6, 0.5f, "ON", "<untouched>", 0.5f},
    {3, 0.0f, "1", "<untouched>", 0.0f},
};

TEST_F(EffectParameters, WritesReadBackAsTextUnitAndValue) {
    const std::vector<uint8_t> programZeroImage = saveChunk(true);
    for (const WriteCase& c : writeCases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " value " << c.value);
        // Restores every field before each row, so no row depends on the writes of the rows before
        // it.
        ASSERT_EQ(loadChunk(programZeroImage, true), 1);
        host.changeParameter(c.index, c.value);
        EXPECT_EQ(parameterText(c.index), c.text);
        // Units are read after the write because they can follow the value: Decay is in ms at 0
        // and in s at 0.5.
        EXPECT_EQ(untouchedOrText(opParameterUnit, c.index), c.unit);
        EXPECT_NEAR(host.parameterValue(c.index), c.readBack, 1e-6f);
    }
}

TEST_F(EffectParameters, UnknownIndicesStoreAndWriteNothing) {
    const std::vector<uint8_t> before = saveChunk(true);
    host.changeParameter(12, 0.75f);
    host.changeParameter(-1, 0.75f);
    // Comparing the whole image also catches a stray write into a field that belongs to another
    // parameter.
    EXPECT_EQ(saveChunk(true), before);
    for (int32_t index : {12, -1, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(untouchedOrText(opParameterName, index), "<untouched>");
        EXPECT_EQ(untouchedOrText(opParameterText, index), "<untouched>");
        EXPECT_EQ(untouchedOrText(opParameterUnit, index), "<untouched>");
    }
    // Reading an unknown index answers the Gate value.
    host.changeParameter(6, 0.75f);
    EXPECT_EQ(host.parameterValue(12), 0.75f);
    EXPECT_EQ(host.parameterValue(-5), 0.75f);
}

TEST_F(EffectParameters, GateParametersWriteBothChannels) {
    host.changeParameter(6, 1.0f);
    host.changeParameter(8, 0.0f);
    host.changeParameter(7, 0.3f);
    const std::vector<uint8_t> image = saveChunk(true);
    for (size_t gate : {recordOffset::gate0, recordOffset::gate1}) {
        EXPECT_EQ(fieldAt(image, gate + recordOffset::gateOn), 1.0f);
        // Threshold 0 stands for -100 dB, stored as the linear level 10^(-100 / 20) = 0.00001.
        EXPECT_FLOAT_EQ(fieldAt(image, gate + recordOffset::openThreshold), 0.00001f);
        // Stored in milliseconds: 0.3 of 100 ms is 30.
        EXPECT_FLOAT_EQ(fieldAt(image, gate + recordOffset::sensitivityMs), 30.0f);
    }
}

// A host may send anything; every parameter must survive every wild value, and the reverb
// must go on producing finite sound afterwards.
TEST_F(EffectParameters, WildHostValuesLeaveTheEffectWorking) {
    const float wild[] = {std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          1e30f,
                          -1e30f,
                          2.0f,
                          -1.0f};
    activate();
    std::vector<float> left(256), right(256), outLeft(256), outRight(256);
    for (size_t j = 0; j < left.size(); ++j) left[j] = right[j] = std::sin(0.1f * j);
    float* inputs[2] = {left.data(), right.data()};
    float* outputs[2] = {outLeft.data(), outRight.data()};
    for (int32_t index = 0; index < 12; ++index) {
        for (float value : wild) {
            SCOPED_TRACE(testing::Message() << "index " << index << " value " << value);
            host.changeParameter(index, value);
            EXPECT_LT(parameterText(index).size(), 24u);
            host.processReplace(inputs, outputs, 256);
            for (float s : outLeft) ASSERT_TRUE(std::isfinite(s));
            // Back to mid-range, so the next index is tried without this one's wild value. For
            // Gate 0.5 means on, so the gate parameters after it are tried with the gate running.
            host.changeParameter(index, 0.5f);
        }
    }
    // Switching on again sizes every line from the same fields.
    for (int32_t index = 0; index < 12; ++index) host.changeParameter(index, 1e30f);
    deactivate();
    activate();
    host.processReplace(inputs, outputs, 256);
    for (float s : outRight) ASSERT_TRUE(std::isfinite(s));
}

}  // namespace
