// The plug-in registers its bitmaps while it loads, where an exception would end the host.
// Here the heap fails part-way through that registration: the load must succeed, and no
// bitmap may be left registered (the editor then fails to open, cleanly).
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "platform/Gdi.h"
#include "platform/Module.h"

namespace {

// While armed, the third allocation of a bitmap's size and every one after it fail.
std::atomic<bool> armed{false};
std::atomic<int> largeAllocations{0};
constexpr std::size_t bitmapSized = 1000;

}  // namespace

// The replacement pair hands out and takes back malloc memory; the compiler cannot see that
// they belong together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (armed && size >= bitmapSized && ++largeAllocations >= 3) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

TEST(LoadTimeFailure, FailedRegistrationLeavesNoBitmapAndNoException) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer owns the heap";
#else
    // A private copy, so that this process loads it afresh and its load-time code runs here.
    const std::string copy = std::filesystem::temp_directory_path() /
                             ("lrm-loadfail-" + std::to_string(getpid()) + ".so");
    std::filesystem::copy_file(LRM_PLUGIN_PATH, copy,
                               std::filesystem::copy_options::overwrite_existing);
    armed = true;
    void* plugin = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    armed = false;
    std::filesystem::remove(copy);
    ASSERT_NE(plugin, nullptr) << dlerror();
    EXPECT_GE(largeAllocations.load(), 3) << "the failure was never reached";
    HINSTANCE module = PlatformModuleFromAddress(dlsym(plugin, "main"));
    ASSERT_NE(module, nullptr);
    for (WORD id : {102, 105, 107, 108, 109, 110, 111, 112})
        EXPECT_EQ(LoadBitmapA(module, MAKEINTRESOURCEA(id)), nullptr) << id;
    dlclose(plugin);
#endif
}
