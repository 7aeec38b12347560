// What wakes a thread that waits for messages: each waiting thread has an event descriptor of
// its own, which a post to that thread and a quit request signal; the wait also watches the
// display's connection. Signalling takes no lock and allocates nothing, so a signal handler
// may do it.
#pragma once

#include <thread>

class Wakeup {
public:
    // [any] Async-signal-safe. Wakes the thread if it waits (or makes its next wait
    // return at once).
    static void wake(std::thread::id thread);
    // [any] Async-signal-safe. Wakes every waiting thread.
    static void wakeAll();
    // The calling thread can be woken from now on; a wait loop calls it before it first looks
    // at what it waits for, so a wake in between is not lost.
    static void prepare();
    // The calling thread waits until woken, displayFd (when not negative) is readable or
    // timeoutMs (negative: no limit) has passed. True when something woke it.
    static bool wait(int displayFd, int timeoutMs);
};
