/*
 * Lists once which kernel tables the processor runs and answers each lookup from that list, and
 * copies filter state between the blocks and the flat lane arrays the kernels work on. After take,
 * the kernels work on the lanes, so the blocks' own lines lag behind until giveBack. A setting
 * changed in a block reaches the kernels only through another take.
 */
#include "engine/kernels/KernelTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// The tables this processor runs, the best first: the first `count` entries.
struct Available {
    std::array<const KernelTable*, 4> tables{};
    size_t count = 0;

    // The order of the tests is the ranking. The portable table is added unconditionally, so
    // tables[0] is set on every processor and best() can dereference it unchecked.
    Available() {
#if defined(__x86_64__)
        if (kernels::avx512Runs()) tables[count++] = &kernels::avx512;
        if (__builtin_cpu_supports("avx2")) tables[count++] = &kernels::avx2;
        tables[count++] = &kernels::sse2;
#endif
        tables[count++] = &kernels::portable;
    }
};

const Available& availableTables() {
    static const Available tables;  // asked once: the processor does not change
    return tables;
}

}  // namespace

void CombLanes::take(CombFilter* tank) {
    sureRead = 0.0f;
    for (int32_t k = 0; k < tuning::combCount; ++k) {
        DelayLine& line = tank[k].line;
        lines.base[k] = line.data();
        lines.length[k] = line.length();
        lines.cursor[k] = line.cursor();
        feedback[k] = tank[k].feedback;
        damp1[k] = tank[k].damp1;
        damp2[k] = tank[k].damp2;
        store[k] = tank[k].filterStore;
        // With a feedback of 0.5 the bound is 2^-101: a store that large times 0.5 is still
        // 2^-102.
        tinyStore[k] = smallestSureTerm / feedback[k];
        // One bound serves all the combs, so it has to be the strictest, hence the maximum.
        sureRead = std::max(sureRead, smallestSureTerm / std::fabs(damp2[k]));
    }
    lines.shortest = *std::min_element(lines.length, lines.length + tuning::combCount);
    for (int32_t k = 0; k < tuning::combCount; ++k)
        std::fill(feedbackLanes[k], feedbackLanes[k] + widest, feedback[k]);
    std::fill(sureReadLanes, sureReadLanes + widest, sureRead);
}

void AllpassLanes::take(AllpassFilter* chain) {
    done = 0;
    room = chain[0].line.room();
    shortest = chain[0].line.length();
    for (int32_t k = 0; k < tuning::allpassCount; ++k) {
        SlidingDelayLine& line = chain[k].line;
        reads[k] = line.readPosition();
        writes[k] = line.writePosition();
        room = std::min(room, line.room());
        shortest = std::min(shortest, line.length());
        feedback[k] = chain[k].feedback;
    }
}

void AllpassLanes::giveBack(AllpassFilter* chain) {
    if (done == 0) return;
    for (int32_t k = 0; k < tuning::allpassCount; ++k) {
        chain[k].line.advanceBy(done);
        reads[k] += done;
        writes[k] += done;
    }
    // Moving the pointers on while done returns to 0 leaves reads[k][done + t] on the same sample:
    // with room 1000 and done 256, room becomes 744 and each pointer moves 256.
    room -= done;
    done = 0;
}

// The lines must know their true positions before they slide, so giveBack comes first; take then
// fetches the pointers and room anew.
void AllpassLanes::slide(AllpassFilter* chain, int32_t n) {
    giveBack(chain);
    for (int32_t k = 0; k < tuning::allpassCount; ++k) chain[k].line.roomFor(n);
    take(chain);
}

const KernelTable& KernelTable::best() { return *availableTables().tables[0]; }

std::span<const KernelTable* const> KernelTable::available() {
    const Available& a = availableTables();
    return {a.tables.data(), a.count};
}

const KernelTable* KernelTable::named(const char* name) {
    if (name == nullptr) return nullptr;
    for (const KernelTable* table : available())
        if (std::strcmp(table->name, name) == 0) return table;
    return nullptr;
}
