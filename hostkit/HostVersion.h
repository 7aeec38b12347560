// What this project's hosts answer to the version request; any non-zero value lets the
// plug-in start.
#pragma once

#include <cstdint>

constexpr int32_t hostVersionAnswer = 2400;
