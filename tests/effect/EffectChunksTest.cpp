// Program and bank chunks as the host saves and restores them.
#include "tests/effect/EffectFixture.h"

#include "engine/ProgramRecord.h"

#include <cmath>
#include <limits>

namespace {

// Checks saved and restored chunks byte for byte against images that the engine's own
// ProgramRecord writes. A program image is 288 bytes and a bank is 32 of them back to back, so
// record i starts at byte 288 * i. The effect plays and edits a working copy of the current
// program, and the tests pin down when that copy shows up in the bank. The usual path is to select
// and edit, take a snapshot with observe(), load a chunk and compare again.
std::vector<uint8_t> factoryImage(int32_t index) {
    ProgramRecord record;
    record.loadFactoryProgram(index);
    std::vector<uint8_t> image(ProgramRecord::imageSize);
    record.writeImage(image.data());
    return image;
}

class EffectChunks : public EffectFixture {
protected:
    // What the host can observe of the effect's programs without changing them.
    struct Observed {
        int32_t current;
        std::vector<uint8_t> working;
        std::vector<std::string> names;
        std::vector<float> values;
        // Compares member by member, floats by value, so a NaN among the values would make two
        // snapshots of the same state unequal.
        bool operator==(const Observed&) const = default;
    };
    // The bank bytes are left out of the snapshot, so a test that cares about them compares
    // saveChunk(false) as well.
    Observed observe() {
        Observed o{currentProgram(), saveChunk(true), {}, {}};
        for (int32_t i = 0; i < 32; ++i) o.names.push_back(programNameAt(i));
        for (int32_t i = 0; i < 12; ++i) o.values.push_back(host.parameterValue(i));
        return o;
    }
};

TEST_F(EffectChunks, NewEffectHandsOutTheFactoryImages) {
    EXPECT_EQ(saveChunk(true), factoryImage(0));
    const std::vector<uint8_t> bank = saveChunk(false);
    ASSERT_EQ(bank.size(), 9216u);
    for (int32_t i = 0; i < 32; ++i) {
        // The range is half open: record 10 covers bytes 2880 up to but not including 3168.
        const std::vector<uint8_t> record(bank.begin() + 288 * i, bank.begin() + 288 * (i + 1));
        EXPECT_EQ(record, factoryImage(i)) << "record " << i;
    }
    // Slot 10 is the last factory program with a name of its own, so these two lines check both
    // sides of that border.
    EXPECT_EQ(nameAt(bank, 288 * 10), "Gated drums");
    EXPECT_EQ(nameAt(bank, 288 * 11), "Empty");
}

TEST_F(EffectChunks, SavedBankCarriesTheCurrentEdits) {
    selectProgram(3);
    host.changeParameter(4, 0.125f);
    rename("Edited Hall");
    const std::vector<uint8_t> bank = saveChunk(false);
    const std::vector<uint8_t> working = saveChunk(true);
    EXPECT_EQ(fieldAt(bank, 288 * 3 + recordOffset::decay), fieldAt(working, recordOffset::decay));
    // Guards the check above: had the write to parameter 4 been lost, bank and working record
    // would still agree with each other.
    EXPECT_NE(fieldAt(bank, 288 * 3 + recordOffset::decay),
              fieldAt(factoryImage(3), recordOffset::decay));
    EXPECT_EQ(nameAt(bank, 288 * 3), "Edited Hall");
}

TEST_F(EffectChunks, WrongSizesAreRefusedAndChangeNothing) {
    selectProgram(2);
    host.changeParameter(0, 0.7f);
    const Observed before = observe();
    const std::vector<uint8_t> bankBefore = saveChunk(false);
    // Longer than the largest size in the table, so a load that wrongly accepted one of those
    // sizes would still read inside the buffer.
    std::vector<uint8_t> bytes(10000, 0x41);
    // Among the sizes are one byte too few and one too many, and the size that is right only for
    // the other kind of chunk.
    const struct {
        bool oneProgram;
        int32_t size;
    } cases[] = {{true, 287},   {true, 289},   {true, 0},    {true, -288}, {true, 9216},
                 {false, 9215}, {false, 9217}, {false, 288}, {false, 0},   {false, -9216}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.oneProgram ? "program " : "bank ") << c.size);
        EXPECT_EQ(loadChunk(bytes, c.oneProgram, c.size), 0);
        EXPECT_EQ(observe(), before);
        EXPECT_EQ(saveChunk(false), bankBefore);
    }
    // The size is right here, so only the null pointer can be the reason for the refusal.
    EXPECT_EQ(host.dispatch(opLoadChunk, 1, 288, nullptr), 0);
    EXPECT_EQ(host.dispatch(opSaveChunk, 1, 0, nullptr), 0);
    EXPECT_EQ(observe(), before);
}

TEST_F(EffectChunks, LoadedProgramReachesTheBankAtTheNextChange) {
    selectProgram(1);
    std::vector<uint8_t> image = factoryImage(8);  // "Cathedral" into slot 1
    ASSERT_EQ(loadChunk(image, true), 1);
    EXPECT_EQ(currentProgram(), 1);
    EXPECT_EQ(programName(), "Cathedral");
    EXPECT_EQ(parameterText(0), "100");
    // A program load replaces only the working record. Leaving slot 1 is what stores it in the
    // bank, and coming back below reads it from there.
    selectProgram(6);
    EXPECT_EQ(programNameAt(1), "Cathedral");
    selectProgram(1);
    EXPECT_EQ(parameterText(0), "100");
    EXPECT_EQ(programNameAt(8), "Cathedral");  // slot 8 itself is untouched
}

TEST_F(EffectChunks, LoadedBankKeepsTheCurrentIndex) {
    std::vector<uint8_t> bank(9216);
    for (int32_t i = 0; i < 32; ++i) {
        // Record i holds factory program 31 - i, so "Gated drums" (10) lands in 21 and "Standard"
        // (0) in 31.
        const std::vector<uint8_t> record = factoryImage(31 - i);  // reversed bank
        std::copy(record.begin(), record.end(), bank.begin() + 288 * i);
    }
    selectProgram(5);
    host.changeParameter(0, 0.9f);  // an unsaved edit, discarded by the load
    ASSERT_EQ(loadChunk(bank, false), 1);
    EXPECT_EQ(currentProgram(), 5);
    EXPECT_EQ(programName(), "Empty");  // record 5 of the chunk is factory slot 26
    EXPECT_EQ(programNameAt(21), "Gated drums");
    EXPECT_EQ(programNameAt(31), "Standard");
    EXPECT_EQ(parameterText(0), "20");
}

TEST_F(EffectChunks, BankRoundTripChangesNothing) {
    selectProgram(7);
    host.changeParameter(2, 0.3f);
    rename("Early Dark");
    // Puts the edited program 7 away in the bank, while the next edit stays in the working record
    // of 9. The saved bank therefore has to gather both kinds of edit.
    selectProgram(9);
    host.changeParameter(5, 0.9f);
    const std::vector<uint8_t> bank = saveChunk(false);
    const Observed before = observe();
    ASSERT_EQ(loadChunk(bank, false), 1);
    EXPECT_EQ(observe(), before);
    EXPECT_EQ(saveChunk(false), bank);
    // The host may hand back the very image the effect gave it.
    void* own = nullptr;
    // The pointer is used without copying, so source and destination of the load may be the same
    // memory, and the load has to cope with that overlap.
    ASSERT_EQ(host.dispatch(opSaveChunk, 0, 0, &own), 9216);
    EXPECT_EQ(host.dispatch(opLoadChunk, 0, 9216, own), 1);
    EXPECT_EQ(observe(), before);
    // And a program image of its own working record.
    ASSERT_EQ(host.dispatch(opSaveChunk, 1, 0, &own), 288);
    EXPECT_EQ(host.dispatch(opLoadChunk, 1, 288, own), 1);
    EXPECT_EQ(observe(), before);
}

TEST_F(EffectChunks, NameWithoutTerminatorIsCutAt31) {
    std::vector<uint8_t> image = factoryImage(0);
    // Fills bytes 4 to 35, the whole name field, and leaves no zero before the decay field at 36.
    std::memset(image.data() + recordOffset::name, 'N', 32);
    ASSERT_EQ(loadChunk(image, true), 1);
    EXPECT_EQ(programName(), std::string(31, 'N'));
    EXPECT_EQ(programNameAt(0), std::string(31, 'N'));

    std::vector<uint8_t> bank = saveChunk(false);
    for (int32_t i = 0; i < 32; ++i)
        std::memset(bank.data() + 288 * i + recordOffset::name, 'B', 32);
    ASSERT_EQ(loadChunk(bank, false), 1);
    for (int32_t i = 0; i < 32; ++i) EXPECT_EQ(programNameAt(i), std::string(31, 'B')) << i;
    // nameAt reads up to 32 characters, so 31 here shows that the stored record itself has gained
    // a terminator, not just the text given to the host.
    EXPECT_EQ(nameAt(saveChunk(false), 288 * 17), std::string(31, 'B'));
}

// Every field of a right-sized chunk can be garbage; the effect must stay alive, finite and
// bounded in memory, and its texts defined.
TEST_F(EffectChunks, GarbageFieldsLeaveTheEffectWorking) {
    // 3.0e38 is finite but close to the largest float, so doubling it already overflows to
    // infinity.
    const float wild[] = {std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          3.0e38f,
                          -3.0e38f,
                          0.0f};
    activate();
    std::vector<float> in(512), out0(512), out1(512);
    for (size_t j = 0; j < in.size(); ++j) in[j] = std::sin(0.2f * j);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {out0.data(), out1.data()};
    for (float value : wild) {
        SCOPED_TRACE(value);
        std::vector<uint8_t> image = factoryImage(10);
        // Eight floats, at offsets 36 to 64: decay through stereo mix.
        for (size_t offset = 36; offset < 68; offset += 4) setFieldAt(image, offset, value);
        // Five floats in each gate block, from gateOn to openThreshold: bytes 136 to 152 for the
        // first gate and 224 to 240 for the second.
        for (size_t gate : {recordOffset::gate0, recordOffset::gate1})
            for (size_t offset = 64; offset < 84; offset += 4)
                setFieldAt(image, gate + offset, value);
        std::vector<uint8_t> bank(9216);
        for (int32_t i = 0; i < 32; ++i)
            std::copy(image.begin(), image.end(), bank.begin() + 288 * i);
        // Loaded while the effect is switched on, so the block below runs with the wild fields and
        // no fresh activation in between.
        ASSERT_EQ(loadChunk(image, true), 1);
        for (int32_t i = 0; i < 12; ++i) EXPECT_LT(parameterText(i).size(), 24u) << i;
        host.processReplace(inputs, outputs, 512);
        ASSERT_EQ(loadChunk(bank, false), 1);
        // Switching off and on makes the effect prepare itself again from the wild fields just
        // loaded.
        deactivate();
        activate();
        // Adds onto what the replacing call left in the buffers. An infinity or NaN from that call
        // would survive the addition, so one check at the end covers both modes.
        host.processAdd(inputs, outputs, 512);
        for (float s : out0) ASSERT_TRUE(std::isfinite(s));
        for (float s : out1) ASSERT_TRUE(std::isfinite(s));
    }
}

}  // namespace
