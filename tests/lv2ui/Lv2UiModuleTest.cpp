// The UI module as a host's process sees it: one export, and a platform layer of its own that
// neither needs nor meets the shared one.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lv2/ControlPorts.h"
#include "lv2ui/UiPorts.h"
#include "tests/support/ExportedNames.h"

TEST(Lv2UiModule, ExportsOnlyTheUiDescriptorAndNeedsNoSharedPlatform) {
    std::string exports;
    EXPECT_EQ(exportedNames(LRM_NM_TOOL, LRM_UI_MODULE, &exports),
              std::vector<std::string>{"lv2ui_descriptor"})
        << exports;
    const std::string needed =
        commandOutput(std::string(LRM_READELF_TOOL) + " -d '" LRM_UI_MODULE "'");
    EXPECT_EQ(needed.find("platform"), std::string::npos) << needed;
}

TEST(Lv2UiModule, LoadsBesideTheSharedPlatformWithoutMeetingIt) {
    // A process that already holds the shared layer (a host running the binary plug-in, say).
    void* shared = dlopen(LRM_PLATFORM_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(shared, nullptr) << dlerror();
    void* ui = dlopen(LRM_UI_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(ui, nullptr) << dlerror();
    EXPECT_NE(dlsym(ui, "lv2ui_descriptor"), nullptr);
    // The shared layer's calls stay its own; the module shows none of its copy's.
    void* sharedCall = dlsym(shared, "CreateWindowExA");
    ASSERT_NE(sharedCall, nullptr);
    Dl_info info{};
    ASSERT_NE(dladdr(sharedCall, &info), 0);
    EXPECT_STREQ(info.dli_fname, LRM_PLATFORM_LIBRARY);
    dlclose(ui);
    dlclose(shared);
}

TEST(Lv2UiModule, TheUisControlPortsAreThePluginsOwn) {
    EXPECT_EQ(uiFirstControlPort, static_cast<uint32_t>(portFirstControl));
    EXPECT_EQ(uiControlPortEnd, portCount);
}
