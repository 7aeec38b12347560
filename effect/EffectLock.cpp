#include "effect/EffectLock.h"

#include <mutex>
#include <new>

namespace {

using Implementation = std::recursive_mutex;

static_assert(sizeof(Implementation) <= EffectLock::storageSize);
static_assert(alignof(Implementation) <= 16);

Implementation& implementationOf(unsigned char* storage) {
    return *std::launder(reinterpret_cast<Implementation*>(storage));
}

}  // namespace

EffectLock::EffectLock() { new (storage) Implementation(); }

EffectLock::~EffectLock() { implementationOf(storage).~Implementation(); }

void EffectLock::lock() { implementationOf(storage).lock(); }

void EffectLock::unlock() { implementationOf(storage).unlock(); }
