// The editor opened and closed over and over in a host window on the user-interface thread
// while another thread automates every parameter, as a host does from its audio thread. Built
// under the thread sanitizer by scripts/checks/30-tsan.sh: publishing and withdrawing the
// panel's controls must not race with the values automation stores into them.
#include "host/EffectFactory.h"
#include "host/EffectOpcode.h"
#include "host/HostRequest.h"
#include "platform/Desktop.h"
#include "tests/support/TestSeed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace {

int32_t quietHost(PluginDescriptor*, int32_t request, int32_t, int32_t, void*, float) {
    return request == reqVersion ? 2400 : 0;
}

constexpr int openCloseCycles = 1000;

TEST(EditorConcurrency, OpenAndCloseWhileAnotherThreadAutomates) {
    const uint32_t seed = testSeed(20261222u);
    DesktopReset();
    EffectBase* effect = createEffect(quietHost);
    ASSERT_NE(effect, nullptr);
    PluginDescriptor* d = effect->pluginDescriptor();
    ASSERT_NE(d->propertyFlags & flagEditor, 0u);
    HWND window = DesktopCreateHostWindow(0, 0, 479, 292, "host");

    std::atomic<bool> stop{false};
    std::atomic<long> writes{0};
    std::thread automation([&] {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> value(0.0f, 1.0f);
        while (!stop) {
            for (int32_t p = 0; p < d->parameterCount; ++p)
                d->changeParameterEntry(d, p, value(random));
            ++writes;
        }
    });
    // Automation is under way before the first open, so every publish and withdraw meets it.
    while (writes.load() == 0) std::this_thread::yield();
    std::mt19937 random(seed + 1);
    for (int cycle = 0; cycle < openCloseCycles; ++cycle) {
        ASSERT_EQ(d->dispatchEntry(d, opEditorOpen, 0, 0, window, 0.0f), 1) << "cycle " << cycle;
        for (unsigned i = random() % 3; i > 0; --i)
            d->dispatchEntry(d, opEditorIdle, 0, 0, nullptr, 0.0f);
        d->dispatchEntry(d, opEditorClose, 0, 0, nullptr, 0.0f);
    }
    stop = true;
    automation.join();
    d->dispatchEntry(d, opClose, 0, 0, nullptr, 0.0f);
    DesktopReset();
}

}  // namespace
