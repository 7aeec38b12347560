// Counts heap allocations made by this test program, and can make the non-throwing ones
// fail, so tests can show where the engine allocates and what it does without memory.
#pragma once

#include <cstddef>

namespace allocationProbe {

size_t count();
// While set, every `new (std::nothrow)` answers null.
void failNothrow(bool fail);

}  // namespace allocationProbe
