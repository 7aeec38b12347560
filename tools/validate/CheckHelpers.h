// Small pieces several checks share: parameter lookup by name and a quick audio run. The
// numbers of the binary interface come from its own headers.
#pragma once

#include "host/EffectOpcode.h"

#include <cstdint>
#include <string>
#include <vector>

class EffectInstance;
class SeededRandom;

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
