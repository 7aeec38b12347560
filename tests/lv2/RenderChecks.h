// What the LV2 tests render and how they compare renders.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/ProgramRecord.h"

// A noise burst loud enough to open the gate of "Gated drums", an impulse, then silence:
// 0.12 s, interleaved.
std::vector<float> testSignal(int channels, double rate, uint32_t seed);
// The silence rendered after it.
int tailOf(double rate);
ProgramRecord factory(int32_t index);
// The first sample where two renders differ, for a readable failure.
::testing::AssertionResult sameBits(const std::vector<float>& a, const std::vector<float>& b);
