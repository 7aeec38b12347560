// One plug-in library opened with dlopen, and its exported main; the only way the validator
// reaches the plug-in, as any host would.
#pragma once

#include "host/PluginDescriptor.h"

#include <string>

class PluginModule {
public:
    // [main thread] Opens the library; throws CheckFailure when it cannot be opened or has no
    // main.
    explicit PluginModule(const std::string& path);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    const std::string& path() const { return path_; }
    PluginMainEntry mainEntry() const { return main_; }

private:
    std::string path_;
    void* handle_ = nullptr;
    PluginMainEntry main_ = nullptr;
};
