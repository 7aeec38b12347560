// One plug-in library opened with dlopen, and its exported main: how every host-side program
// of this project reaches the plug-in, as any host would.
#pragma once

#include "host/PluginDescriptor.h"

#include <memory>
#include <string>

class PluginLibrary {
public:
    // Whether closing the last reference unloads the library. A program that ends soon after
    // may keep it, since a plug-in can leave handlers behind that run at process exit.
    enum class Unload { whenReleased, never };

    // [any] Opens the library at path and finds its main; null, with error set to the reason
    // (not naming the path), when either fails. A bare file name means the current folder,
    // not the library search path.
    static std::shared_ptr<PluginLibrary> open(const std::string& path, std::string& error,
                                               Unload unload = Unload::whenReleased);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const std::string& path() const { return path_; }
    PluginMainEntry mainEntry() const { return mainEntry_; }
    // [any] The library's load base address, as dladdr reports it for main.
    void* base() const;

    // [any] The folder of the running executable, where the plug-in sits in a build; the
    // folder of fallbackPath when the system does not tell.
    static std::string executableFolder(const std::string& fallbackPath = ".");

private:
    PluginLibrary() = default;

    std::string path_;
    void* handle = nullptr;
    PluginMainEntry mainEntry_ = nullptr;
    Unload unload = Unload::whenReleased;
};
