// Hands restored programs from the threads that restore state to the audio thread without a
// lock or a wait on the audio side: three slots, one being written, one waiting, one read,
// their roles swapped by one atomic exchange. A newer post replaces a waiting one that was
// never taken, so the audio thread always finds the latest.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "lv2/RestoredProgram.h"

class ProgramHandOver {
public:
    // [any, not audio; takes its own lock]
    void post(const RestoredProgram& program);
    // [audio, or one never beside it, no allocation, never waits; no lock]
    // The program posted since the last take, or null. It stays valid until the next take.
    const RestoredProgram* take();
    // [audio; no lock] True when a program may be waiting: a relaxed load, so that a cycle with
    // nothing posted costs no exchange and no call.
    bool mayHold() const { return (waiting.load(std::memory_order_relaxed) & fresh) != 0; }

private:
    static constexpr uint32_t fresh = 4;  // beside the slot index in waiting
    RestoredProgram slots[3];
    std::mutex posting;    // only between posting threads
    uint32_t writing = 0;  // the poster's slot
    uint32_t reading = 1;  // the audio thread's slot
    std::atomic<uint32_t> waiting{2};
};
