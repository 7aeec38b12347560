// The display's input on its way into the desktop's devices, in the order the display
// reported it, held back so that the cursor and key state never run ahead of the messages
// the application has taken: once an event has posted its message, what came after it waits
// until the owning thread has taken that message and then looked at its queue again or
// waited (a drag loop's step), or has waited while the message stayed in the queue (a modal
// loop that takes other messages only). So a press reads down while its message is handled
// however short it was, and motion before a release is seen before the release. A hold also
// ends a quarter of a second after its message was posted or taken, so a loop that reads the
// devices without waiting through the desktop, or a message dropped with its window, never
// keeps the devices still for good.
//
// Not locked: the display bridge calls it under its own lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <thread>

#include "DisplayBackend.h"

class DisplayInput {
public:
    void add(const DisplayBackend::InputEvent& e) { stream.push_back(e); }
    // The next event that may be applied now.
    bool next(DisplayBackend::InputEvent* out);
    void pop() { stream.pop_front(); }
    // The event just applied posted the message of this serial to the thread.
    void hold(uint64_t serial, std::thread::id thread);
    // A thread took the message of the serial off its queue.
    void taken(uint64_t serial);
    // The thread looks at its queue (a peek or get).
    void looked(std::thread::id thread);
    // The thread waits (a sleep, a wait for messages); true when that let input go on.
    bool waited(std::thread::id thread);
    // Everything dropped, nothing held.
    void clear();

private:
    std::deque<DisplayBackend::InputEvent> stream;
    bool holding = false;
    uint64_t heldSerial = 0;
    std::thread::id heldThread;
    bool heldTaken = false;
    std::chrono::steady_clock::time_point heldSince;  // posted, or taken once it was
};
