#include "DisplayInput.h"

bool DisplayInput::next(DisplayBackend::InputEvent* out) const {
    if (holding || stream.empty()) return false;
    *out = stream.front();
    return true;
}

void DisplayInput::hold(uint64_t serial, std::thread::id thread) {
    holding = true;
    heldSerial = serial;
    heldThread = thread;
    heldTaken = false;
}

void DisplayInput::taken(uint64_t serial) {
    if (holding && serial == heldSerial) heldTaken = true;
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
