// programs: every name is readable and terminated; random program switches with parameter
// edits and renames in between lose nothing.
#include "tools/validate/CheckContext.h"
#include "tools/validate/CheckFailure.h"
#include "tools/validate/CheckHelpers.h"
#include "tools/validate/EffectInstance.h"

#include <cstring>
#include <vector>

namespace {

constexpr int stepsFull = 3000;
constexpr int stepsQuick = 300;
// Longer than the 31 characters an ordinary random name can have, so after such a rename the check
// accepts whatever shortened form the effect kept.
constexpr int tooLongName = 48;

// What the check believes one program holds; values has one entry per parameter, in index order.
struct ProgramModel {
    std::string name;
    std::vector<float> values;
};

// Compares bits, not numbers: 0.0 and -0.0 count as different, and a NaN matches an identical NaN,
// which == would judge the other way round.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::vector<float> readValues(EffectInstance& e) {
    std::vector<float> v;
    for (int p = 0; p < e.parameterCount(); ++p) v.push_back(e.parameterValue(p));
    return v;
}

void checkName(const std::string& name, const std::string& where) {
    if (name.size() > longestProgramName)
        throw CheckFailure(where + ": name of " + std::to_string(name.size()) +
                           " characters (unterminated or too long)");
}

std::string randomName(SeededRandom& random, int length) {
    std::string s;
    // Printable ASCII only: below(95) gives 0 to 94, so the codes run from 32 (space) to 126
    // (tilde).
    for (int i = 0; i < length; ++i) s += static_cast<char>(' ' + random.below(95));
    return s;
}

// Only reads, so the caller must have selected index already. The model needs a value for every
// parameter the effect reports, since it is indexed without a bounds check.
void expectProgram(EffectInstance& e, int index, const ProgramModel& model, int step) {
    const std::string at = "step " + std::to_string(step) + ", program " + std::to_string(index);
    if (e.currentProgram() != index)
        throw CheckFailure(at + ": current program reads " + std::to_string(e.currentProgram()));
    std::string name = e.text(opProgramName, 0, 'x');
    checkName(name, at);
    if (name != model.name)
        throw CheckFailure(at + ": name '" + name + "', expected '" + model.name + "'");
    if (e.programNameAt(index, 'x') != model.name)
        throw CheckFailure(at + ": the name by index differs from the current program's name");
    std::vector<float> now = readValues(e);
    for (size_t p = 0; p < now.size(); ++p)
        if (!sameBits(now[p], model.values[p]))
            throw CheckFailure(at + ": parameter " + std::to_string(p) + " reads " +
                               describe(now[p]) + ", expected " + describe(model.values[p]));
}

}  // namespace

std::string runProgramsCheck(CheckContext& context) {
    const std::shared_ptr<PluginLibrary> module = openPluginLibrary(context.pluginPath);
    EffectInstance e(module);
    e.dispatch(opOpen);
    const int count = e.programCount();
    if (count == 0) return "no programs";

    std::vector<ProgramModel> models(count);
    for (int i = 0; i < count; ++i) {
        std::string name = e.programNameAt(i, 'x');
        checkName(name, "program " + std::to_string(i));
        e.selectProgram(i);
        // The name was read by index before the selection and the values just after it, so the
        // call below compares the two ways of reading a name and a second reading of the values.
        models[i] = {name, readValues(e)};
        expectProgram(e, i, models[i], 0);
    }

    const int steps = context.quick ? stepsQuick : stepsFull;
    SeededRandom& random = context.random;
    // The loop above left the last program selected; edits made before the first switch must land
    // in that program's model.
    int current = count - 1;
    int switches = 0;
    for (int step = 1; step <= steps; ++step) {
        // 0 to 3 switch, 4 to 7 edit, 8 renames and 9 asks for a name by index. Without
        // parameters, 4 to 7 rename instead.
        int op = random.below(10);
        if (op < 4) {
            current = random.below(count);
            e.selectProgram(current);
            ++switches;
            expectProgram(e, current, models[current], step);
        } else if (op < 8 && e.parameterCount() > 0) {
            e.setParameter(random.below(e.parameterCount()), random.uniform(0.0f, 1.0f));
            // One parameter may move others (shared fields): the model takes all of them.
            models[current].values = readValues(e);
        } else if (op < 9) {
            bool tooLong = random.chance(0.2);
            std::string name = randomName(random, tooLong ? tooLongName : random.below(32));
            e.renameProgram(name);
            std::string now = e.text(opProgramName, 0, 'x');
            checkName(now, "step " + std::to_string(step) + ", after a rename");
            if (!tooLong && now != name)
                throw CheckFailure("step " + std::to_string(step) + ": renamed to '" + name +
                                   "' but reads '" + now + "'");
            // The name as read back, so that later visits expect the shortened form of one that
            // was too long.
            models[current].name = now;
        } else {
            // Any index, also outside the bank: answers, never crashes or overruns.
            int index = random.below(count + 20) - 10;
            // With 8 programs the index runs from -10 to 17; only the length of the answer is
            // judged.
            checkName(e.programNameAt(index, 0), "name of index " + std::to_string(index));
        }
    }
    // Visits programs the random steps may not have returned to, so a change that leaked into one
    // of them still shows.
    for (int i = 0; i < count; ++i) {
        e.selectProgram(i);
        expectProgram(e, i, models[i], steps + 1);
    }
    return std::to_string(count) + " programs, " + std::to_string(steps) + " steps, " +
           std::to_string(switches) + " switches";
}
