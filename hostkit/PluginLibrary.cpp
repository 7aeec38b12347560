#include "hostkit/PluginLibrary.h"

#include <dlfcn.h>

std::shared_ptr<PluginLibrary> PluginLibrary::open(const std::string& path, std::string& error,
                                                   Unload unload) {
    std::shared_ptr<PluginLibrary> library(new PluginLibrary());
    library->path_ = path;
    library->unload_ = unload;
    const std::string where = path.find('/') == std::string::npos ? "./" + path : path;
    dlerror();
    library->handle_ = dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library->handle_ == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : "unknown error";
        return nullptr;
    }
    library->main_ = reinterpret_cast<PluginMainEntry>(dlsym(library->handle_, "main"));
    if (library->main_ == nullptr) {
        error = "the library exports no main";
        return nullptr;
    }
    return library;
}

PluginLibrary::~PluginLibrary() {
    if (handle_ != nullptr && unload_ == Unload::whenReleased) dlclose(handle_);
}

void* PluginLibrary::base() const {
    Dl_info info{};
    if (main_ == nullptr || dladdr(reinterpret_cast<void*>(main_), &info) == 0) return nullptr;
    return info.dli_fbase;
}
