// Critical sections and the per-thread last error.
#include <mutex>
#include <new>

#include "platform/Kernel.h"

static_assert(sizeof(CRITICAL_SECTION) == (sizeof(void*) == 8 ? 40u : 24u),
              "the documented record size");
static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION) &&
                  alignof(std::recursive_mutex) <= alignof(CRITICAL_SECTION),
              "a critical section holds a recursive mutex in place");

namespace {
std::recursive_mutex* mutexOf(LPCRITICAL_SECTION cs) {
    return std::launder(reinterpret_cast<std::recursive_mutex*>(cs->opaque));
}
thread_local DWORD lastError = 0;
}  // namespace

// [any] The record must not be in use.
PLATFORM_API void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    if (cs) new (cs->opaque) std::recursive_mutex;
}

// [any] Nobody may own it.
PLATFORM_API void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    if (cs) mutexOf(cs)->~recursive_mutex();
}

// [any] Takes the section.
PLATFORM_API void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) {
    if (cs) mutexOf(cs)->lock();
}

// [any] Takes the section when it is free or already the caller's.
PLATFORM_API BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    return cs && mutexOf(cs)->try_lock() ? TRUE : FALSE;
}

// The owning thread; gives back one enter.
PLATFORM_API void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    if (cs) mutexOf(cs)->unlock();
}

// [any, per-thread value]
PLATFORM_API DWORD WINAPI GetLastError(void) { return lastError; }

// [any, per-thread value]
PLATFORM_API void WINAPI SetLastError(DWORD error) { lastError = error; }
