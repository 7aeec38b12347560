/*
 * Counts heap use by standing in for the allocation functions, or through the sanitizer's hooks
 * when one is built in. Both ways end in noteAllocated() and noteFreed(), which keep two kinds of
 * figures: live and peak bytes for the whole process, and an event count for each thread that
 * grows only while that thread is watched. The C++ operators go through the replaced C functions
 * and do no counting of their own, so an allocation is counted once.
 */
#include "tools/validate/AllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "tools/support/Sanitized.h"

namespace {

// Initial-exec TLS lives in the executable's static block, so reading it never allocates.
__attribute__((tls_model("initial-exec"))) thread_local bool watching = false;
__attribute__((tls_model("initial-exec"))) thread_local int64_t events = 0;
std::atomic<int64_t> live{0};
std::atomic<int64_t> peak{0};

void noteAllocated(size_t size) {
    // fetch_add answers the total before the addition, so size is added again to get the total
    // this call produced.
    int64_t now = live.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed) +
                  static_cast<int64_t>(size);
    int64_t seen = peak.load(std::memory_order_relaxed);
    // A failed exchange reloads seen with the current peak, so the loop ends as soon as another
    // thread has stored one at least as high.
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
    if (watching) ++events;
}

void noteFreed(size_t size) {
    live.fetch_sub(static_cast<int64_t>(size), std::memory_order_relaxed);
    if (watching) ++events;
}

}  // namespace

#ifdef LRM_SANITIZED

// The sanitizer runtime calls these around every allocation it serves.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                              void (*onFree)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}

namespace {

void onMalloc(const volatile void* p, size_t size) {
    if (p != nullptr) noteAllocated(size);
}

void onFree(const volatile void* p) {
    if (p != nullptr) noteFreed(__sanitizer_get_allocated_size(p));
}

// Runs as a constructor, before main, so allocations made from main onwards are counted.
__attribute__((constructor)) void installHooks() {
    __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
}

}  // namespace

#else

#include <malloc.h>
#include <unistd.h>

// The C library's own entry points, which every replacement below forwards to.
extern "C" {
// Calling malloc by its usual name inside the replacements would lead straight back into them.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);
}

namespace {

void* counted(void* p) {
    // Counts the usable size, not the size asked for, because that is what can be read back from
    // the pointer at free time; the two sides then cancel out.
    if (p != nullptr) noteAllocated(malloc_usable_size(p));
    return p;
}

void uncount(void* p) {
    if (p != nullptr) noteFreed(malloc_usable_size(p));
}

bool powerOfTwo(size_t n) { return n != 0 && (n & (n - 1)) == 0; }

void* allocateOrThrow(size_t size) {
    for (;;) {
        // A request for 0 bytes becomes 1: malloc may answer null for 0, which would look like a
        // failure here, and operator new must not return null.
        void* p = malloc(size == 0 ? 1 : size);
        if (p != nullptr) return p;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        // The handler may release memory, so the loop tries again; it can also leave the loop by
        // throwing.
        handler();
    }
}

void* allocateAlignedOrThrow(size_t size, std::align_val_t alignment) {
    for (;;) {
        void* p = nullptr;
        if (posix_memalign(&p, static_cast<size_t>(alignment), size == 0 ? 1 : size) == 0) return p;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

}  // namespace

extern "C" {

LRM_EXPORT void* malloc(size_t size) noexcept { return counted(__libc_malloc(size)); }

LRM_EXPORT void* calloc(size_t count, size_t size) noexcept {
    return counted(__libc_calloc(count, size));
}

LRM_EXPORT void* realloc(void* p, size_t size) noexcept {
    // Read before the call, as p may no longer be valid after it.
    size_t before = p != nullptr ? malloc_usable_size(p) : 0;
    void* q = __libc_realloc(p, size);
    // A null answer for size 0 is no failure: the C library has freed the block, so the code goes
    // on to note that.
    if (q == nullptr && size != 0) return nullptr;  // the old block is untouched
    // The old size goes off before the new one is added, so growing a lone block from 100 to 150
    // bytes peaks at 150, not 250. While watched, this makes two events, a free and an allocation.
    if (p != nullptr) noteFreed(before);
    return counted(q);
}

LRM_EXPORT void free(void* p) noexcept {
    // Has to come before the release, since the size is read from the block itself.
    uncount(p);
    __libc_free(p);
}

LRM_EXPORT void* memalign(size_t alignment, size_t size) noexcept {
    return counted(__libc_memalign(alignment, size));
}

LRM_EXPORT void* aligned_alloc(size_t alignment, size_t size) noexcept {
    return counted(__libc_memalign(alignment, size));
}

LRM_EXPORT int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
    // The function reports errors by its return value, and *out stays untouched on failure.
    if (!powerOfTwo(alignment) || alignment % sizeof(void*) != 0) return 22;  // EINVAL
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) return 12;  // ENOMEM
    *out = counted(p);
    return 0;
}

LRM_EXPORT void* valloc(size_t size) noexcept {
    return counted(__libc_memalign(static_cast<size_t>(sysconf(_SC_PAGESIZE)), size));
}

}  // extern "C"

// Counting happens in the malloc this reaches, so adding it here would count the block twice.
LRM_EXPORT void* operator new(size_t size) { return allocateOrThrow(size); }
LRM_EXPORT void* operator new[](size_t size) { return allocateOrThrow(size); }
LRM_EXPORT void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return malloc(size == 0 ? 1 : size);
}
LRM_EXPORT void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return malloc(size == 0 ? 1 : size);
}
LRM_EXPORT void* operator new(size_t size, std::align_val_t alignment) {
    return allocateAlignedOrThrow(size, alignment);
}
LRM_EXPORT void* operator new[](size_t size, std::align_val_t alignment) {
    return allocateAlignedOrThrow(size, alignment);
}
LRM_EXPORT void* operator new(size_t size, std::align_val_t alignment,
                              const std::nothrow_t&) noexcept {
    void* p = nullptr;
    return posix_memalign(&p, static_cast<size_t>(alignment), size == 0 ? 1 : size) == 0 ? p
                                                                                         : nullptr;
}
LRM_EXPORT void* operator new[](size_t size, std::align_val_t alignment,
                                const std::nothrow_t& tag) noexcept {
    return operator new(size, alignment, tag);
}
// All the delete forms can end in free because each new form above takes its memory from malloc or
// posix_memalign; the size and alignment arguments are not needed.
LRM_EXPORT void operator delete(void* p) noexcept { free(p); }
LRM_EXPORT void operator delete[](void* p) noexcept { free(p); }
LRM_EXPORT void operator delete(void* p, size_t) noexcept { free(p); }
LRM_EXPORT void operator delete[](void* p, size_t) noexcept { free(p); }
LRM_EXPORT void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }
LRM_EXPORT void operator delete[](void* p, const std::nothrow_t&) noexcept { free(p); }
LRM_EXPORT void operator delete(void* p, std::align_val_t) noexcept { free(p); }
LRM_EXPORT void operator delete[](void* p, std::align_val_t) noexcept { free(p); }
LRM_EXPORT void operator delete(void* p, size_t, std::align_val_t) noexcept { free(p); }
LRM_EXPORT void operator delete[](void* p, size_t, std::align_val_t) noexcept { free(p); }
LRM_EXPORT void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    free(p);
}
LRM_EXPORT void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    free(p);
}

#endif

// Leaves the count as it stands, so the events of a stretch of code are the difference between two
// readings taken on the same thread.
void AllocationCounter::watchThisThread(bool on) { watching = on; }

int64_t AllocationCounter::watchedEvents() { return events; }

int64_t AllocationCounter::liveBytes() { return live.load(std::memory_order_relaxed); }

int64_t AllocationCounter::peakBytes() { return peak.load(std::memory_order_relaxed); }

// Starts again from the bytes live now, not from 0, as those blocks still count towards the next
// peak.
void AllocationCounter::resetPeak() { peak.store(liveBytes(), std::memory_order_relaxed); }

bool AllocationCounter::available() {
    // The probe runs on the first call only; later calls reuse its answer.
    static const bool seen = [] {
        // Through a volatile pointer, so the compiler cannot drop the pair.
        void* (*volatile allocate)(size_t) = std::malloc;
        bool was = watching;
        watching = true;
        int64_t before = events;
        void* p = allocate(24);
        std::free(p);
        // One allocation and one free must both have been noted; if the counting is not in effect,
        // the difference is 0.
        bool counted = events - before == 2;
        watching = was;
        // Puts the count back so that the probe does not show up in a measurement in progress.
        events = before;
        return counted;
    }();
    return seen;
}
