// The program record as the audio thread last left it, for a state save that may run while
// the audio thread processes. The audio thread publishes after every change; a reader takes a
// consistent copy without ever making the writer wait (a sequence counter: odd while a copy is
// being written, readers retry when it moved under them).
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/ProgramRecord.h"

class RecordSnapshot {
public:
    // [audio, or any while audio is stopped, never waits; no lock]
    void publish(const ProgramRecord& record);
    // [any; no lock] The 288 bytes of the last published record.
    void read(uint8_t* image) const;

private:
    static constexpr size_t wordCount = ProgramRecord::imageSize / sizeof(uint32_t);
    std::atomic<uint32_t> sequence{0};
    std::atomic<uint32_t> words[wordCount] = {};
};
