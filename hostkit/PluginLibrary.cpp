#include "hostkit/PluginLibrary.h"

#include <dlfcn.h>

std::shared_ptr<PluginLibrary> PluginLibrary::open(const std::string& path, std::string& error,
                                                   Unload unload) {
    std::shared_ptr<PluginLibrary> library(new PluginLibrary());
    library->path_ = path;
    library->unload = unload;
    const std::string where = path.find('/') == std::string::npos ? "./" + path : path;
    dlerror();
    library->handle = dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library->handle == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : "unknown error";
        return nullptr;
    }
    library->mainEntry_ = reinterpret_cast<PluginMainEntry>(dlsym(library->handle, "main"));
    if (library->mainEntry_ == nullptr) {
        error = "the library exports no main";
        return nullptr;
    }
    return library;
}

PluginLibrary::~PluginLibrary() {
    if (handle != nullptr && unload == Unload::whenReleased) dlclose(handle);
}

void* PluginLibrary::base() const {
    Dl_info info{};
    if (mainEntry_ == nullptr || dladdr(reinterpret_cast<void*>(mainEntry_), &info) == 0)
        return nullptr;
    return info.dli_fbase;
}
