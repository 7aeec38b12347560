/*
 * Replaces the global allocation operators so that heap requests are served by malloc and counted
 * in one atomic total. The non-throwing forms first consult a second atomic flag and answer null
 * while it is set; the throwing forms ignore it. The deletes hand the pointer to std::free, which
 * matches malloc.
 */
#include "AllocationProbe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> allocations{0};
std::atomic<bool> failing{false};

void* allocate(size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would pass for exhausted memory, so an empty request asks
    // for one byte.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void* allocateOrNull(size_t size) noexcept {
    // Leaves before the counter is raised, so a refused request is not counted.
    if (failing.load(std::memory_order_relaxed)) return nullptr;
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

namespace allocationProbe {
size_t count() { return allocations.load(); }
void failNothrow(bool fail) { failing.store(fail); }
}  // namespace allocationProbe

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
