// The eleven factory programs, each a complete 288-byte record image.
#pragma once

#include <cstdint>

struct ProgramRecord;

// [any; no lock] Overwrites all 288 bytes of out with factory program index (0..10;
// the caller checks the range).
void writeFactoryImage(int32_t index, ProgramRecord& out);
