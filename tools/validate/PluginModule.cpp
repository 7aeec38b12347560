#include "tools/validate/PluginModule.h"

#include "tools/validate/CheckFailure.h"

#include <dlfcn.h>

PluginModule::PluginModule(const std::string& path) : path_(path) {
    // A bare file name is meant in the current folder, not on the library search path.
    const std::string where = path.find('/') == std::string::npos ? "./" + path : path;
    handle_ = dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* why = dlerror();
        throw CheckFailure("cannot open " + path + ": " + (why ? why : "unknown error"));
    }
    main_ = reinterpret_cast<PluginMainEntry>(dlsym(handle_, "main"));
    if (main_ == nullptr) {
        dlclose(handle_);
        handle_ = nullptr;
        throw CheckFailure(path + " exports no main");
    }
}

PluginModule::~PluginModule() {
    if (handle_ != nullptr) dlclose(handle_);
}
