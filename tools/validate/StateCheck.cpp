// state: program and bank chunks survive a trip through a fresh instance unchanged in every
// parameter field; random and corrupted chunks of any size never crash the effect, never
// leave a name without its terminator and never make it sound non-finite.
#include "tools/validate/CheckContext.h"
#include "tools/validate/CheckFailure.h"
#include "tools/validate/CheckHelpers.h"
#include "tools/validate/EffectInstance.h"

#include <cstring>
#include <limits>

namespace {

// The program record as chunks carry it: 288 bytes, the name at 4, eight reverb fields from
// 36, and in each of the two gate blocks (at 72 and 160) five parameter fields from 64.
constexpr size_t recordBytes = 288;
constexpr size_t nameOffset = 4;
// The name fills bytes 4 to 35, so the reverb fields follow it directly at 36.
constexpr size_t nameBytes = 32;
constexpr size_t markerOffset = 0;
constexpr size_t reverbFieldsOffset = 36;
constexpr size_t reverbFieldsBytes = 32;
constexpr size_t gateOffsets[] = {72, 160};
// Counted from the start of a gate block: the compared fields lie at 72 + 64 = 136 to 155 and at
// 160 + 64 = 224 to 243. Other bytes of a gate block are not compared.
constexpr size_t gateParametersOffset = 64;
constexpr size_t gateParametersBytes = 20;

constexpr int randomLoadsFull = 2000;
constexpr int randomLoadsQuick = 200;
constexpr int largestRandomSize = 20000;
constexpr int blockFrames = 64;

std::string nameIn(const uint8_t* record) {
    const char* name = reinterpret_cast<const char*>(record + nameOffset);
    // The length is bounded, so a name without a terminator gives 32 characters instead of reading
    // on into the reverb fields. Bytes after a terminator are ignored.
    return std::string(name, strnlen(name, nameBytes));
}

// The first parameter field that differs, or empty.
std::string differingField(const uint8_t* a, const uint8_t* b) {
    if (std::memcmp(a + markerOffset, b + markerOffset, 4) != 0) return "marker";
    if (nameIn(a) != nameIn(b)) return "name ('" + nameIn(a) + "' became '" + nameIn(b) + "')";
    // Four bytes at a time and by bits, so even 0.0 turned into -0.0 is reported; i = 8 names byte
    // 44.
    for (size_t i = 0; i < reverbFieldsBytes; i += 4)
        if (std::memcmp(a + reverbFieldsOffset + i, b + reverbFieldsOffset + i, 4) != 0)
            return "the field at byte " + std::to_string(reverbFieldsOffset + i);
    for (size_t g : gateOffsets)
        for (size_t i = 0; i < gateParametersBytes; i += 4) {
            // For the second gate block and i = 4 this is 160 + 64 + 4 = 228.
            size_t at = g + gateParametersOffset + i;
            if (std::memcmp(a + at, b + at, 4) != 0)
                return "the gate field at byte " + std::to_string(at);
        }
    return {};
}

// Equal sizes are required first, so that every record of the first chunk has a partner in the
// second. The size must also be a multiple of recordBytes, or the last record would be read past
// its end; runStateCheck makes sure of that before calling.
void compareChunks(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second,
                   const std::string& what) {
    if (first.size() != second.size())
        throw CheckFailure(what + ": saved " + std::to_string(first.size()) + " bytes, then " +
                           std::to_string(second.size()));
    for (size_t r = 0; r * recordBytes < first.size(); ++r) {
        std::string field =
            differingField(first.data() + r * recordBytes, second.data() + r * recordBytes);
        if (!field.empty())
            throw CheckFailure(what + ": record " + std::to_string(r) + " differs in " + field +
                               " after loading into a fresh instance and saving again");
    }
}

std::string randomName(SeededRandom& random) {
    std::string s;
    for (int n = random.below(32); n > 0; --n) s += static_cast<char>(' ' + random.below(95));
    return s;
}

void expectShortNames(EffectInstance& e, bool wholeBank, int load) {
    const std::string at = "random chunk " + std::to_string(load);
    if (e.text(opProgramName, 0, 'x').size() > longestProgramName)
        throw CheckFailure(at + ": the current program's name is unterminated or too long");
    // A single program's chunk is followed only by a look at the current name; after a bank, every
    // name is read.
    if (!wholeBank) return;
    for (int i = 0; i < e.programCount(); ++i)
        if (e.programNameAt(i, 'x').size() > longestProgramName)
            throw CheckFailure(at + ": the name of program " + std::to_string(i) +
                               " is unterminated or too long");
}

// Random bytes, or a valid chunk with some bytes and fields spoilt: the second is what a
// damaged song file looks like.
std::vector<uint8_t> randomChunk(SeededRandom& random, const std::vector<uint8_t>& program,
                                 const std::vector<uint8_t>& bank) {
    // Empty, a single byte, one byte either side of one record (288), and one byte either side of
    // 32 records (32 * 288 = 9216).
    static const int specialSizes[] = {0, 1, 287, 289, 9215, 9217};
    int pick = random.below(20);
    // Six draws in twenty spoil a valid chunk; the other fourteen give pure random bytes.
    if (pick < 6) {
        std::vector<uint8_t> c = random.chance(0.5) ? program : bank;
        for (int n = 1 + random.below(16); n > 0 && !c.empty(); --n) {
            // Rounded down to a multiple of four, so a whole field is overwritten: 290 becomes
            // 288. The loop's test for an empty chunk matters here, because below needs a positive
            // count.
            size_t at = static_cast<size_t>(random.below(static_cast<int>(c.size()))) & ~size_t{3};
            float spoilt = random.chance(0.5) ? std::numeric_limits<float>::quiet_NaN()
                                              : wildParameterValue(random);
            if (at + 4 <= c.size()) std::memcpy(c.data() + at, &spoilt, 4);
        }
        return c;
    }
    // Draws 6 to 10 take the program's size and 11 to 15 the bank's, so that random content also
    // arrives at a valid length; 16 and 17 take a special size, 18 and 19 any size up to the
    // largest.
    size_t size = pick < 11   ? program.size()
                  : pick < 16 ? bank.size()
                  : pick < 18 ? static_cast<size_t>(specialSizes[random.below(6)])
                              : static_cast<size_t>(random.below(largestRandomSize + 1));
    std::vector<uint8_t> c(size);
    for (uint8_t& byte : c) byte = static_cast<uint8_t>(random.bits());
    return c;
}

}  // namespace

std::string runStateCheck(CheckContext& context) {
    const std::shared_ptr<PluginLibrary> module = openPluginLibrary(context.pluginPath);
    SeededRandom& random = context.random;
    EffectInstance source(module);
    source.dispatch(opOpen);
    if ((source.descriptor()->propertyFlags & flagChunks) == 0) return "no chunks offered";
    const int programs = source.programCount();
    // About four edits per program, spread at random, so the saved chunks hold more than the
    // starting values. Without programs the loop does not run.
    for (int edit = 0; edit < 4 * programs; ++edit) {
        source.selectProgram(random.below(std::max(1, programs)));
        if (source.parameterCount() > 0)
            source.setParameter(random.below(source.parameterCount()), random.uniform(0.0f, 1.0f));
        if (random.chance(0.2)) source.renameProgram(randomName(random));
    }
    // Both chunks are saved with no edit in between, so they describe the same state.
    const std::vector<uint8_t> program = source.saveChunk(true);
    const std::vector<uint8_t> bank = source.saveChunk(false);
    // Both sizes are settled before any comparison, which steps through the chunks in whole
    // records.
    if (program.size() != recordBytes)
        throw CheckFailure("the program chunk has " + std::to_string(program.size()) + " bytes");
    if (bank.size() != recordBytes * static_cast<size_t>(programs))
        throw CheckFailure("the bank chunk has " + std::to_string(bank.size()) + " bytes");
    {
        // A fresh instance has not seen the edits, so a field that saving or loading drops shows
        // up as a difference instead of being hidden by the old value.
        EffectInstance fresh(module);
        fresh.dispatch(opOpen);
        if (!fresh.loadChunk(program, true))
            throw CheckFailure("a saved program chunk was refused");
        compareChunks(program, fresh.saveChunk(true), "program chunk");
    }
    {
        EffectInstance fresh(module);
        fresh.dispatch(opOpen);
        if (!fresh.loadChunk(bank, false)) throw CheckFailure("a saved bank chunk was refused");
        compareChunks(bank, fresh.saveChunk(false), "bank chunk");
    }

    // One instance takes all the random chunks without being reset, so the effects of earlier
    // loads can add up. It is started here because noise is processed after each load.
    EffectInstance target(module);
    target.dispatch(opOpen);
    target.start(44100.0f, blockFrames, 2);
    const int loads = context.quick ? randomLoadsQuick : randomLoadsFull;
    int taken = 0;
    for (int load = 0; load < loads; ++load) {
        std::vector<uint8_t> chunk = randomChunk(random, program, bank);
        // A chunk of the bank's size is loaded as a bank nine times in ten, any other as a single
        // program nine times in ten; the rest go in as the wrong kind on purpose.
        bool oneProgram = chunk.size() == bank.size() ? random.chance(0.1) : !random.chance(0.1);
        // A refusal is no failure, only left out of the count; names and sound are checked either
        // way.
        if (target.loadChunk(chunk, oneProgram)) ++taken;
        expectShortNames(target, !oneProgram, load);
        // Moves to another program now and then, so that records a bank load put outside the
        // current program get processed too.
        if (random.chance(0.1) && programs > 0) target.selectProgram(random.below(programs));
        processNoise(target, blockFrames, blockFrames, random.bits(), random.chance(0.5),
                     "after random chunk " + std::to_string(load) + " of " +
                         std::to_string(chunk.size()) + " bytes");
    }
    return "program and bank chunks kept, " + std::to_string(loads) + " random chunks (" +
           std::to_string(taken) + " taken)";
}
