/*
 * Each side ends its turn with one exchange on waiting, giving away its own slot and owning the
 * one it gets back.
 */
#include "lv2/ProgramHandOver.h"

void ProgramHandOver::post(const RestoredProgram& program) {
    std::lock_guard<std::mutex> hold(posting);
    slots[writing] = program;
    // The first post fills slot 0, stores 4 and gets 2 back, so the next one writes slot 2.
    writing = waiting.exchange(writing | fresh, std::memory_order_acq_rel) & ~fresh;
}

const RestoredProgram* ProgramHandOver::take() {
    if (!mayHold()) return nullptr;
    reading = waiting.exchange(reading, std::memory_order_acq_rel) & ~fresh;
    return &slots[reading];
}
