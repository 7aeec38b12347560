// The two program settings every measurement runs: (a) the cheapest path, with both filters
// and the gate bypassed, and (b) the dearest, with both filters and the gate working.
#pragma once

#include <cstdint>

struct BenchProgram {
    const char* label;     // short name used in benchmark names and tables
    int32_t factoryIndex;  // factory program loaded first
    bool filtersAndGate;   // then HPF, LPF and Gate set to the values below
};

namespace benchsetting {

// Factory program 0 ("Standard") has HPF 20 Hz, LPF 20 kHz and the gate off: all bypassed.
// No factory program has both filters and the gate on, so (b) is program 0 with three
// parameters written as normalized values, exactly as a host would write them.
constexpr int32_t standardProgram = 0;
constexpr int32_t paramHighPass = 1;
constexpr int32_t paramLowPass = 2;
constexpr int32_t paramGate = 6;
constexpr float highPassNormalized = 0.26f;  // about 100 Hz
constexpr float lowPassNormalized = 0.87f;   // about 10 kHz
constexpr float gateOnNormalized = 1.0f;

constexpr BenchProgram plain{"plain", standardProgram, false};
constexpr BenchProgram filtered{"filters+gate", standardProgram, true};
constexpr BenchProgram programs[] = {plain, filtered};

// Input: white noise of this peak level, loud enough to hold the gate open.
constexpr float noisePeak = 0.5f;
constexpr uint32_t noiseSeed = 0x5eed1234u;
// Noise table long enough that blocks do not repeat within a short run.
constexpr int32_t noiseFrames = 1 << 16;
// Seconds of noise processed before measuring, so the tank is full.
constexpr double warmUpSeconds = 2.0;
// Each benchmark iteration processes whole blocks, at least this many frames.
constexpr int32_t framesPerIteration = 16384;

}  // namespace benchsetting
