// An effect of the plug-in opened as a host opens it, for the benchmarks that drive it through
// its binary interface.
#pragma once

#include "bench/BenchProgram.h"
#include "hostkit/HostedEffect.h"

#include <memory>
#include <string>

// [bench] lirandomere.so beside the running executable.
std::string defaultPluginPath();

// [bench] One effect of the plug-in at path, not yet switched on; null with error set
// when the module, its main or a usable descriptor is missing.
std::unique_ptr<HostedEffect> openEffect(const std::string& path, std::string& error);

// [bench] The program's factory slot, then its filter and gate settings as a host
// writes them.
void applyProgram(HostedEffect& effect, const BenchProgram& program);

// [bench] processReplace for read-only inputs (the noise buffer hands out those; the
// entry takes plain pointers).
void processReplace(HostedEffect& effect, float* const* inputs, float* const* outputs,
                    int32_t frames);

// Heap bytes in use by the process, as the allocator counts them.
int64_t heapInUse();
