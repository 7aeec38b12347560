// The effect's one re-entrant lock. It serialises processing, parameter writes, program
// changes and chunk loads. The header shows only opaque storage, so the lock's
// implementation can change without touching anything that includes it.
#pragma once

#include <cstddef>

class EffectLock {
public:
    EffectLock();
    ~EffectLock();
    EffectLock(const EffectLock&) = delete;
    EffectLock& operator=(const EffectLock&) = delete;

    // [any] Blocks until this thread holds the lock; a thread that already holds it
    // enters again at once and must leave as often as it entered.
    void lock();
    // [any; lock held] Leaves the lock once.
    void unlock();

    static constexpr std::size_t storageSize = 64;

private:
    alignas(16) unsigned char storage[storageSize];
};
