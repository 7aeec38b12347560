// The global memory blocks of the process. Every handle handed out is remembered, so an
// unknown or freed handle is refused instead of followed.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/WinTypes.h"

class GlobalMemory {
public:
    struct Block {
        std::unique_ptr<unsigned char[]> bytes;
        size_t size = 0;
        bool moveable = false;
        unsigned locks = 0;
    };

    // [any; takes its own lock] This and every member below.
    static GlobalMemory& instance();

    HGLOBAL allocate(UINT flags, size_t bytes);
    LPVOID lock(HGLOBAL h);
    // True while still locked; sets the last error as documented.
    bool unlock(HGLOBAL h);
    size_t size(HGLOBAL h);
    bool free(HGLOBAL h);

private:
    std::mutex mutex_;
    std::unordered_map<HGLOBAL, std::unique_ptr<Block>> blocks;
};
