#include "ResourceRegistry.h"

#include <new>

ResourceRegistry& ResourceRegistry::instance() noexcept {
    // Built in static storage without the heap, and never destroyed: modules unregister in
    // their own unload code, which may run after this library's static destructors.
    alignas(ResourceRegistry) static unsigned char storage[sizeof(ResourceRegistry)];
    static ResourceRegistry* registry = new (storage) ResourceRegistry();
    return *registry;
}

bool ResourceRegistry::add(HINSTANCE module, WORD id, const void* bytes, size_t size) noexcept {
    const auto* b = static_cast<const uint8_t*>(bytes);
    std::lock_guard<std::mutex> lock(mutex_);
    try {
        // The copy is made before the map changes, so a failure leaves no empty entry.
        std::vector<uint8_t> copy(b, b + size);
        resources[{module, id}] = std::move(copy);
        return true;
    } catch (...) {
        resources.erase({module, id});
        return false;
    }
}

void ResourceRegistry::removeModule(HINSTANCE module) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = resources.begin(); it != resources.end();)
        it = it->first.first == module ? resources.erase(it) : std::next(it);
}

std::vector<uint8_t> ResourceRegistry::find(HINSTANCE module, WORD id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = resources.find({module, id});
    return it == resources.end() ? std::vector<uint8_t>{} : it->second;
}
