#include "engine/KernelTable.h"

#include <array>
#include <cstring>

namespace {

// The tables this processor runs, the best first; null entries end the list.
struct Available {
    std::array<const KernelTable*, 4> tables{};
    size_t count = 0;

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
