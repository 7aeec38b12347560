// A program record on its way from a state restore to the audio thread, with what the audio
// thread needs to take it without any work of its own: the order in which restores were
// called, and the control value that stands for each of the record's parameters. Plain bytes,
// so a host's worker can copy it as it is.
#pragma once

#include <cstdint>

#include "engine/Parameters.h"
#include "engine/ProgramRecord.h"

struct RestoredProgram {
    // 1 for the instance's first restore, counting up: the audio thread takes a record only
    // when it is newer than the one it took last, whichever way each arrived.
    uint64_t ticket = 0;
    uint8_t image[ProgramRecord::imageSize] = {};
    // The bit pattern of controlValueOf for each parameter.
    uint32_t controlBits[parameterCountTotal] = {};
};
