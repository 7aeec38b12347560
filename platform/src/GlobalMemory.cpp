#include "GlobalMemory.h"

#include <cstring>

#include "platform/Kernel.h"

GlobalMemory& GlobalMemory::instance() {
    static GlobalMemory* memory = new GlobalMemory;  // outlives every other module's exit code
    return *memory;
}

HGLOBAL GlobalMemory::allocate(UINT flags, size_t bytes) {
    auto b = std::make_unique<Block>();
    b->moveable = (flags & GMEM_MOVEABLE) != 0;
    b->size = bytes;
    // A zero-byte fixed block still needs a unique address for its handle.
    if (bytes > 0 || !b->moveable) {
        b->bytes.reset(new (std::nothrow) unsigned char[bytes ? bytes : 1]);
        if (!b->bytes) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        if (flags & GMEM_ZEROINIT) std::memset(b->bytes.get(), 0, bytes);
    }
    // A moveable block's handle is the record's address, never the memory's.
    HGLOBAL h = b->moveable ? static_cast<HGLOBAL>(b.get()) : static_cast<HGLOBAL>(b->bytes.get());
    std::lock_guard lock(mutex_);
    blocks[h] = std::move(b);
    return h;
}

LPVOID GlobalMemory::lock(HGLOBAL h) {
    std::lock_guard lock(mutex_);
    auto it = blocks.find(h);
    if (it == blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    Block& b = *it->second;
    if (!b.bytes)  // discarded (zero-byte moveable)
        return nullptr;
    if (b.moveable) ++b.locks;
    return b.bytes.get();
}

bool GlobalMemory::unlock(HGLOBAL h) {
    std::lock_guard lock(mutex_);
    auto it = blocks.find(h);
    if (it == blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    Block& b = *it->second;
    if (!b.moveable || b.locks == 0) {
        SetLastError(b.moveable ? 158u /* not locked */ : NO_ERROR);
        return false;
    }
    if (--b.locks > 0) return true;
    SetLastError(NO_ERROR);
    return false;
}

size_t GlobalMemory::size(HGLOBAL h) {
    std::lock_guard lock(mutex_);
    auto it = blocks.find(h);
    if (it == blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return it->second->size;
}

bool GlobalMemory::free(HGLOBAL h) {
    std::lock_guard lock(mutex_);
    auto it = blocks.find(h);
    if (it == blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    blocks.erase(it);
    return true;
}

// [any; takes its own lock]
PLATFORM_API HGLOBAL WINAPI GlobalAlloc(UINT flags, size_t bytes) {
    return GlobalMemory::instance().allocate(flags, bytes);
}
// [any; takes its own lock]
PLATFORM_API LPVOID WINAPI GlobalLock(HGLOBAL block) {
    return GlobalMemory::instance().lock(block);
}
// [any; takes its own lock]
PLATFORM_API BOOL WINAPI GlobalUnlock(HGLOBAL block) {
    return GlobalMemory::instance().unlock(block) ? TRUE : FALSE;
}
// [any; takes its own lock]
PLATFORM_API size_t WINAPI GlobalSize(HGLOBAL block) {
    return GlobalMemory::instance().size(block);
}
// [any; takes its own lock]
PLATFORM_API HGLOBAL WINAPI GlobalFree(HGLOBAL block) {
    return GlobalMemory::instance().free(block) ? nullptr : block;
}
