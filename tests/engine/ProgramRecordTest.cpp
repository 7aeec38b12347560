/*
 * Pins down the 288-byte image of a program record and the rules for loading, reading and copying
 * one. Where layout matters, a record is loaded, written to an image and then read at fixed
 * offsets or compared whole, so a field that moves fails just as a wrong value does. Copying is
 * checked with one image taken before and one after, which shows the bytes that must stay as well
 * as the fields that must change.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/ProgramRecord.h"

namespace {

// Comparing images also covers reserved bytes and the name's tail, which a field-by-field
// comparison would miss. The vector starts out zeroed, so a byte that writeImage() skipped would
// read as 0.
std::vector<uint8_t> imageOf(const ProgramRecord& record) {
    std::vector<uint8_t> bytes(ProgramRecord::imageSize);
    record.writeImage(bytes.data());
    return bytes;
}

ProgramRecord factory(int32_t index) {
    ProgramRecord record;
    record.loadFactoryProgram(index);
    return record;
}

float floatAt(const std::vector<uint8_t>& bytes, size_t offset) {
    float v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

struct FactoryRow {
    int32_t index;
    const char* name;
    float decay, damping, wetDry, highPassHz, lowPassHz, preDelayMs, roomSize;
};

// Compared with exact equality, so the digits matter: 0.48000002f and 0.48f are two different
// floats.
const FactoryRow factoryRows[] = {
    {0, "Standard", 0.9040149f, 0.4f, 0.5f, 20, 20000, 19.999998f, 1.241875f},
    {1, "Small Box", 0.90678585f, 0.175f, 0.43124998f, 20, 20000, 15.625f, 0.4625f},
    {2, "Room", 0.7398296f, 0.4f, 0.5f, 20, 20000, 12.5f, 1.0425f},
    {3, "Hall", 0.82884187f, 0.34f, 0.5f, 102.21381f, 10660.627f, 33.125f, 1.640625f},
    {4, "Plate", 0.87594616f, 0.11500001f, 0.5f, 20, 9338.065f, 0, 1.80375f},
    {5, "On Stage", 0.86526215f, 0.34f, 0.5f, 102.21381f, 10660.627f, 62.5f, 2.3475f},
    {6, "Long and Warm", 0.9331048f, 0.48000002f, 0.5f, 106.262054f, 12170.5f, 35.000004f, 3},
    {7, "Early Reflections", 0.8458656f, 0.4f, 0.5f, 20, 20000, 89.375f, 1},
    {8, "Cathedral", 0.94622916f, 0.53000003f, 0.375f, 20, 20000, 100, 3},
    {9, "Spoken Voice Warmth", 0.7745166f, 0.8f, 0.63125f, 20, 20000, 19.375002f, 0.78875005f},
    {10, "Gated drums", 0.84173846f, 0.4f, 0.5f, 20, 20000, 0, 1},
};

}  // namespace

TEST(ProgramRecord, FactoryProgramsHoldTheirValuesAtTheirOffsets) {
    for (const FactoryRow& row : factoryRows) {
        SCOPED_TRACE(row.name);
        const std::vector<uint8_t> bytes = imageOf(factory(row.index));
        int32_t marker;
        std::memcpy(&marker, bytes.data(), 4);
        EXPECT_EQ(marker, 1);
        EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + 4), row.name);
        EXPECT_EQ(floatAt(bytes, 36), row.decay);
        EXPECT_EQ(floatAt(bytes, 40), row.damping);
        EXPECT_EQ(floatAt(bytes, 44), row.wetDry);
        EXPECT_EQ(floatAt(bytes, 48), row.highPassHz);
        EXPECT_EQ(floatAt(bytes, 52), row.lowPassHz);
        EXPECT_EQ(floatAt(bytes, 56), row.preDelayMs);
        EXPECT_EQ(floatAt(bytes, 60), row.roomSize);
        EXPECT_EQ(floatAt(bytes, 64), 0.0f);
        const bool drums = row.index == 10;
        // The two gates start at 72 and 160, 88 bytes apart. Each holds 64 bytes of working state
        // and then five float parameters, so the first gate's parameters lie at 136 to 152. Only
        // program 10 departs from the common gate values.
        for (size_t gate : {size_t{72}, size_t{160}}) {
            EXPECT_EQ(floatAt(bytes, gate + 64), drums ? 1.0f : 0.0f);
            EXPECT_EQ(floatAt(bytes, gate + 68), drums ? 39.999996f : 20.0f);
            EXPECT_EQ(floatAt(bytes, gate + 72), drums ? 10.000002f : 50.0f);
            EXPECT_EQ(floatAt(bytes, gate + 76), drums ? 0.030726597f : 0.0f);
            EXPECT_EQ(floatAt(bytes, gate + 80), drums ? 0.061453193f : 0.05f);
        }
        for (size_t i = 248; i < 288; ++i) EXPECT_EQ(bytes[i], 0) << "reserved byte " << i;
    }
}

TEST(ProgramRecord, OutOfRangeIndexGivesProgramZeroNamedEmpty) {
    const std::vector<uint8_t> standard = imageOf(factory(0));
    // 11 is the first index past the last program; the others cover a larger one, a negative one
    // and one far outside.
    for (int32_t index : {11, 31, -1, 1000000}) {
        SCOPED_TRACE(index);
        ProgramRecord record;
        // Loading another program first shows that the fallback replaces every field and leaves
        // nothing of program 3 behind.
        record.loadFactoryProgram(3);
        EXPECT_TRUE(record.loadFactoryProgram(index));
        std::vector<uint8_t> expected = standard;
        // Six bytes cover the letters and the NUL, so "Standard" becomes "Empty", NUL, "rd", NUL.
        std::memcpy(expected.data() + 4, "Empty", 6);  // the rest of the name stays program 0's
        EXPECT_EQ(imageOf(record), expected);
    }
    EXPECT_STREQ(factory(10).name, "Gated drums");
}

TEST(ProgramRecord, NewRecordIsFactoryProgramZero) {
    ProgramRecord fresh;
    EXPECT_EQ(imageOf(fresh), imageOf(factory(0)));
}

TEST(ProgramRecord, SerialisedStandardStartsWithMarkerAndName) {
    const std::vector<uint8_t> bytes = imageOf(factory(0));
    ASSERT_EQ(bytes.size(), 288u);
    // The marker is an int32 stored low byte first, hence 1, 0, 0, 0 ahead of the name.
    const uint8_t head[] = {1, 0, 0, 0, 'S', 't', 'a', 'n', 'd', 'a', 'r', 'd', 0};
    EXPECT_EQ(std::memcmp(bytes.data(), head, sizeof head), 0);
}

TEST(ProgramRecord, ImageRoundTripsEveryByte) {
    std::vector<uint8_t> bytes(288);
    // 7 is odd, so 256 bytes in a row all differ and a shifted or swapped field shows up.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    // The pattern first reaches 0 at byte 219, far past the name. Without this NUL the name would
    // be cut on reading and the round trip would fail.
    bytes[4 + 5] = 0;  // a name with its NUL inside the field
    ProgramRecord record;
    record.readImage(bytes.data());
    EXPECT_EQ(imageOf(record), bytes);
}

TEST(ProgramRecord, ImageNameWithoutNulIsCutInsideTheField) {
    std::vector<uint8_t> bytes = imageOf(factory(0));
    std::memset(bytes.data() + 4, 'A', 32);
    ProgramRecord record;
    record.readImage(bytes.data());
    EXPECT_EQ(std::strlen(record.name), 31u);
}

TEST(ProgramRecord, CopyParametersTakesParametersAndKeepsWorkingState) {
    ProgramRecord source;
    source.loadFactoryProgram(10);
    source.marker = 7;
    source.stereoMix = 0.25f;
    source.gates[1].fadeOutMs = 123.0f;  // per-channel gate settings survive the copy
    ProgramRecord target;
    target.loadFactoryProgram(1);
    // Marks the target's working state and reserved bytes with values the copy must not disturb.
    target.gates[0].fastEnv = 0.5;
    target.gates[1].gain = 0.25f;
    target.gates[0].isOpen = 1;
    target.reserved[3] = 9;
    const std::vector<uint8_t> before = imageOf(target);

    target.copyParameters(source);

    EXPECT_STREQ(target.name, "Gated drums");
    EXPECT_EQ(target.marker, 7);
    EXPECT_EQ(target.decay, source.decay);
    EXPECT_EQ(target.damping, source.damping);
    EXPECT_EQ(target.wetDry, source.wetDry);
    EXPECT_EQ(target.highPassHz, source.highPassHz);
    EXPECT_EQ(target.lowPassHz, source.lowPassHz);
    EXPECT_EQ(target.preDelayMs, source.preDelayMs);
    EXPECT_EQ(target.roomSize, source.roomSize);
    EXPECT_EQ(target.stereoMix, 0.25f);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(target.gates[c].gateOn, source.gates[c].gateOn);
        EXPECT_EQ(target.gates[c].fadeOutMs, source.gates[c].fadeOutMs);
        EXPECT_EQ(target.gates[c].sensitivityMs, source.gates[c].sensitivityMs);
        EXPECT_EQ(target.gates[c].openThreshold, source.gates[c].openThreshold);
        EXPECT_EQ(target.gates[c].closeThreshold, source.gates[c].closeThreshold);
    }
    // Working state, padding, reserved bytes and the name's tail keep the target's bytes.
    const std::vector<uint8_t> after = imageOf(target);
    // Bytes 72 to 135 and 160 to 223 are the working state of the two gates.
    for (size_t gate : {size_t{72}, size_t{160}})
        for (size_t i = gate; i < gate + 64; ++i) EXPECT_EQ(after[i], before[i]) << i;
    for (size_t i = 248; i < 288; ++i) EXPECT_EQ(after[i], before[i]) << i;
    // The eleven letters and the NUL fill bytes 4 to 15, so byte 16 is the first one left alone.
    EXPECT_EQ(after[4 + 12], before[4 + 12]);  // past "Gated drums" and its NUL
}

TEST(ProgramRecord, CopyOntoItselfAndAssignmentAreCopyParameters) {
    ProgramRecord record;
    record.loadFactoryProgram(5);
    record.gates[0].fastEnv = 0.75;
    const std::vector<uint8_t> before = imageOf(record);
    record.copyParameters(record);
    EXPECT_EQ(imageOf(record), before);

    ProgramRecord other;
    other.gates[0].fastEnv = 0.125;
    // Assignment is not memberwise: fastEnv stays 0.125 instead of becoming 0.75. Code that
    // assigns a program to a running reverb relies on this to keep the live gate state.
    other = record;
    EXPECT_STREQ(other.name, "On Stage");
    EXPECT_EQ(other.gates[0].fastEnv, 0.125);
}

TEST(ProgramRecord, CopyParametersNeverReadsPastAnUnterminatedName) {
    ProgramRecord source;
    std::memset(source.name, 'B', sizeof source.name);  // no NUL in the field
    ProgramRecord target;
    target.copyParameters(source);
    EXPECT_EQ(std::strlen(target.name), 31u);
    // The 31st letter is still copied; only the last byte of the field gives way to the NUL.
    EXPECT_EQ(target.name[30], 'B');
}
