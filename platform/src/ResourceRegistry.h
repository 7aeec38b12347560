// The bitmap resources each module registered, by module handle and number.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"

class ResourceRegistry {
public:
    // [any; takes its own lock] Modules register while they
    // load, where nothing may throw: instance and add never do.
    static ResourceRegistry& instance() noexcept;
    // False, with nothing stored under the number, when the copy cannot be made.
    bool add(HINSTANCE module, WORD id, const void* bytes, size_t size) noexcept;
    void removeModule(HINSTANCE module);
    // A copy of the bytes; empty when there is no such resource.
    std::vector<uint8_t> find(HINSTANCE module, WORD id) const;

private:
    ResourceRegistry() = default;
    mutable std::mutex mutex_;
    std::map<std::pair<HINSTANCE, WORD>, std::vector<uint8_t>> resources;
};
