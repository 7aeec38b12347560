/*
 * Passes a program record between threads as 32-bit atomic words guarded by a sequence counter.
 * publish makes the counter odd, writes the words and makes it even again; read repeats its copy
 * until the counter was even before and unchanged after.
 */
#include "lv2/RecordSnapshot.h"

#include <cstring>

void RecordSnapshot::publish(const ProgramRecord& record) {
    uint8_t image[ProgramRecord::imageSize];
    record.writeImage(image);
    // A separate load and store are enough only with one writer at a time. From 6 the counter goes
    // to 7 during the copy and to 8 after it.
    const uint32_t s = sequence.load(std::memory_order_relaxed);
    sequence.store(s + 1, std::memory_order_relaxed);
    // Keeps the odd count ahead of the words: a reader that picked up a new word then sees the
    // counter moved at its second look.
    std::atomic_thread_fence(std::memory_order_release);
    for (size_t i = 0; i < wordCount; ++i) {
        uint32_t w;
        std::memcpy(&w, image + i * sizeof w, sizeof w);
        words[i].store(w, std::memory_order_relaxed);
    }
    sequence.store(s + 2, std::memory_order_release);
}

void RecordSnapshot::read(uint8_t* image) const {
    for (;;) {
        const uint32_t before = sequence.load(std::memory_order_acquire);
        if (before & 1u) continue;  // a copy is being written: it takes microseconds
        for (size_t i = 0; i < wordCount; ++i) {
            const uint32_t w = words[i].load(std::memory_order_relaxed);
            std::memcpy(image + i * sizeof w, &w, sizeof w);
        }
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sequence.load(std::memory_order_relaxed) == before) return;
    }
}
