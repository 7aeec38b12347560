/*
 * Opens a plug-in library, looks up its main and keeps the handle until the last shared reference
 * goes, when the library is unloaded unless the caller asked to keep it.
 */
#include "hostkit/PluginLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

std::shared_ptr<PluginLibrary> PluginLibrary::open(const std::string& path, std::string& error,
                                                   Unload unload) {
    std::shared_ptr<PluginLibrary> library(new PluginLibrary());
    library->path_ = path;
    library->unload = unload;
    // dlopen searches the system's library path for a name without a slash, so "a.so" becomes
    // "./a.so".
    const std::string where = path.find('/') == std::string::npos ? "./" + path : path;
    // Clears any older error, so that the text read below belongs to this dlopen.
    dlerror();
    // RTLD_NOW makes unresolved symbols fail here, not in a later call; RTLD_LOCAL keeps this
    // library's main out of other libraries' symbol lookup.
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

std::string PluginLibrary::executableFolder(const std::string& fallbackPath) {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink writes no terminating zero, so the string is built from the returned length.
    const std::string path = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : fallbackPath;
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}
