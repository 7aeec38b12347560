#include "effect/EffectLock.h"

#include <new>

#include "platform/Kernel.h"

namespace {

// A critical section: re-entrant for its owning thread, as the effect's operations need
// (a program change holds it while it reads parameters, which take it again).
using Implementation = CRITICAL_SECTION;

static_assert(sizeof(Implementation) <= EffectLock::storageSize);
static_assert(alignof(Implementation) <= 16);

Implementation* implementationOf(unsigned char* storage) {
    return std::launder(reinterpret_cast<Implementation*>(storage));
}

}  // namespace

// [any] Constructs and initialises the section in place.
EffectLock::EffectLock() { InitializeCriticalSection(new (storage) Implementation()); }

// [any, held by nobody] Gives the section back.
EffectLock::~EffectLock() { DeleteCriticalSection(implementationOf(storage)); }

// [any] Takes the lock.
void EffectLock::lock() { EnterCriticalSection(implementationOf(storage)); }

// [any; lock held] Leaves the lock once.
void EffectLock::unlock() { LeaveCriticalSection(implementationOf(storage)); }
