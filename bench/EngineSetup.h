// Puts an engine into the state the effect leaves it in after switching on with a program.
#pragma once

#include "bench/BenchProgram.h"

#include <cstdint>

class ReverbEngine;
struct ProgramRecord;

// [bench] The record a host would have made of program (a) or (b).
ProgramRecord benchRecord(const BenchProgram& program);

// [bench] Loads record, then switches the engine on for the rate and channels.
void startEngine(ReverbEngine& engine, const ProgramRecord& record, float sampleRate,
                 int32_t channels);

// [bench] Bytes of delay memory the engine holds: every comb, all-pass and pre-delay
// line of both channels, counted by what each line has allocated.
int64_t delayMemoryBytes(const ReverbEngine& engine);
