// Small pieces several checks share: parameter lookup by name, a quick audio run, and the
// numbers of the binary interface the checks use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class EffectInstance;
class SeededRandom;

namespace opcode {
constexpr int32_t open = 0;
constexpr int32_t close = 1;
constexpr int32_t programName = 5;
constexpr int32_t parameterUnit = 6;
constexpr int32_t parameterText = 7;
constexpr int32_t parameterName = 8;
constexpr int32_t activation = 12;
constexpr int32_t editorOpen = 14;
constexpr int32_t editorClose = 15;
constexpr int32_t identify = 22;
constexpr int32_t saveChunk = 23;
constexpr int32_t loadChunk = 24;
constexpr int32_t programNameAt = 29;
} // namespace opcode

// Program names hold at most this many characters before their terminating zero.
constexpr size_t longestProgramName = 31;
// Names, units and value texts a host shows: hosts hand small buffers, so anything longer
// than this is an overrun waiting to happen.
constexpr size_t longestParameterText = 63;

// The rates and block sizes a host may use.
const std::vector<float>& hostSampleRates();
const std::vector<int>& hostBlockSizes();

// Index of the parameter with this name, or -1.
int findParameter(EffectInstance& effect, const std::string& name);

// Runs frames of noise through a started effect in blocks of blockFrames and throws
// CheckFailure when an output is not finite; answers the output's peak.
float processNoise(EffectInstance& effect, int frames, int blockFrames, uint32_t seed,
                   bool replacing, const std::string& what);

// A value a host might send for a parameter: mostly in 0..1, sometimes far outside, NaN or
// infinite.
float wildParameterValue(SeededRandom& random);

// "12 (0x3f800000)" style text for a float, exact enough to replay.
std::string describe(float value);
