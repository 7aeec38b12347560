// Counts heap allocations made by this process, so the validator can tell whether the plug-in
// allocates where it must not. The counting hooks live in the executable: its malloc family
// and operator new/delete take precedence over the C library's for every module it loads, the
// plug-in included. In sanitizer builds the sanitizer owns the heap, and its allocation hooks
// are used instead.
#pragma once

#include <cstdint>

class AllocationCounter {
public:
    // [any] Starts or stops counting this thread's allocations and frees.
    static void watchThisThread(bool on);
    // [any] Allocations plus frees made by this thread while it was watched.
    static int64_t watchedEvents();
    // [any] Bytes the whole process holds on the heap now, and the most since the last
    // resetPeak.
    static int64_t liveBytes();
    static int64_t peakBytes();
    static void resetPeak();
    // [any] True when allocations of this process are really seen (checked once, by
    // making one): false under a tool that takes the heap away from the executable.
    static bool available();
};

// Counts this thread's allocations from construction to destruction.
class WatchedScope {
public:
    WatchedScope() { AllocationCounter::watchThisThread(true); }
    ~WatchedScope() { AllocationCounter::watchThisThread(false); }
    WatchedScope(const WatchedScope&) = delete;
    WatchedScope& operator=(const WatchedScope&) = delete;
};
