/*
 * Gates the queued display input behind one hold at a time: next shows the front event without
 * removing it, so the caller pops it separately, and a new hold replaces the one before it.
 */
#include "DisplayInput.h"

namespace {
constexpr auto holdLimit = std::chrono::milliseconds(250);
}  // namespace

bool DisplayInput::next(DisplayBackend::InputEvent* out) {
    if (holding && std::chrono::steady_clock::now() - heldSince >= holdLimit) holding = false;
    if (holding || stream.empty()) return false;
    *out = stream.front();
    return true;
}

void DisplayInput::hold(uint64_t serial, std::thread::id thread) {
    holding = true;
    heldSerial = serial;
    heldThread = thread;
    heldTaken = false;
    heldSince = std::chrono::steady_clock::now();
}

void DisplayInput::taken(uint64_t serial) {
    if (!holding || serial != heldSerial) return;
    heldTaken = true;
    // The limit restarts here, so the handler gets its full 250 ms from the take, not the post.
    heldSince = std::chrono::steady_clock::now();
}

void DisplayInput::looked(std::thread::id thread) {
    if (holding && heldTaken && thread == heldThread) holding = false;
}

bool DisplayInput::waited(std::thread::id thread) {
    if (!holding || thread != heldThread) return false;
    holding = false;
    return true;
}

void DisplayInput::clear() {
    stream.clear();
    holding = false;
}
