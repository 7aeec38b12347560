// The library's load-time entry and main's failure paths, seen through a module built from the
// plug-in's own entry file with a factory the test controls.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <vector>

#include "host/HostRequest.h"
#include "host/PluginDescriptor.h"
#include "hostkit/HostVersion.h"

namespace {

// Loads the module on construction and unloads it on destruction, so each test works with its own
// load. A failed load or a missing symbol leaves null pointers, which ready() reports before
// anything is called.
struct Probe {
    Probe() {
        // RTLD_NOW makes unresolved symbols fail here rather than at a later call, and RTLD_LOCAL
        // keeps the module's symbols, its main among them, out of the global scope.
        library = dlopen(LRM_ENTRY_PROBE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return;
        mainEntry = reinterpret_cast<PluginMainEntry>(dlsym(library, "main"));
        moduleHandle = reinterpret_cast<void* (*)()>(dlsym(library, "probeModuleHandle"));
        setFactoryMode = reinterpret_cast<void (*)(int)>(dlsym(library, "probeSetFactoryMode"));
    }
    ~Probe() {
        if (library != nullptr) dlclose(library);
    }
    bool ready() const { return mainEntry && moduleHandle && setFactoryMode; }

    void* library = nullptr;
    PluginMainEntry mainEntry = nullptr;
    void* (*moduleHandle)() = nullptr;
    void (*setFactoryMode)(int) = nullptr;
};

// Kept at file scope because the host callback is a plain function pointer and cannot capture a
// test's variable.
std::vector<int32_t> requestsSeen;

int32_t versionHost(PluginDescriptor*, int32_t request, int32_t, int32_t, void*, float) {
    requestsSeen.push_back(request);
    return request == reqVersion ? hostVersionAnswer : 0;
}

TEST(EntryProbe, LoadTimeEntryStoresTheLibraryBaseAsModuleHandle) {
    Probe probe;
    ASSERT_TRUE(probe.ready()) << dlerror();
    Dl_info info{};
    // Looks up which loaded library contains main; its base address is the expected handle.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(probe.mainEntry), &info), 0);
    EXPECT_NE(probe.moduleHandle(), nullptr);
    EXPECT_EQ(probe.moduleHandle(), info.dli_fbase);
}

TEST(EntryProbe, MainAnswersNullWhenTheEffectCannotBeCreated) {
    Probe probe;
    ASSERT_TRUE(probe.ready()) << dlerror();
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        probe.setFactoryMode(mode);
        requestsSeen.clear();
        EXPECT_EQ(probe.mainEntry(&versionHost), nullptr);
        // The version is asked exactly once, even though creation then fails.
        EXPECT_EQ(requestsSeen, std::vector<int32_t>{reqVersion});
    }
    probe.setFactoryMode(0);
    PluginDescriptor* d = probe.mainEntry(&versionHost);
    ASSERT_NE(d, nullptr);
    // Destroys the effect while its code is still loaded; the Probe's destructor unloads the
    // library afterwards.
    EXPECT_EQ(d->dispatchEntry(d, 1, 0, 0, nullptr, 0.0f), 1);
    // A missing callback is refused rather than called.
    EXPECT_EQ(probe.mainEntry(nullptr), nullptr);
}

}  // namespace
