#include "ResourceRegistry.h"

ResourceRegistry& ResourceRegistry::instance()
{
    static ResourceRegistry* registry = new ResourceRegistry();
    return *registry;
}

void ResourceRegistry::add(HINSTANCE module, WORD id, const void* bytes, size_t size)
{
    const auto* b = static_cast<const uint8_t*>(bytes);
    std::lock_guard<std::mutex> lock(mutex_);
    resources_[{module, id}].assign(b, b + size);
}

void ResourceRegistry::removeModule(HINSTANCE module)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = resources_.begin(); it != resources_.end();)
        it = it->first.first == module ? resources_.erase(it) : std::next(it);
}

std::vector<uint8_t> ResourceRegistry::find(HINSTANCE module, WORD id) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = resources_.find({module, id});
    return it == resources_.end() ? std::vector<uint8_t>{} : it->second;
}
