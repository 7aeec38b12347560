// The real-time side of the LV2 front end: nothing allocates in run whatever the host changes
// between cycles, and control values no user can set (NaN, infinities, huge numbers) never
// break the sound.
#include <gtest/gtest.h>
#include <lv2/state/state.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "LilvHost.h"
#include "engine/ProgramRecord.h"
#include "lv2/ControlPorts.h"
#include "lv2/PluginUris.h"
#include "tools/validate/AllocationCounter.h"

namespace {

struct Buffers {
    explicit Buffers(size_t frames) {
        for (auto& b : in) b.assign(frames, 0.0f);
        for (auto& b : out) b.assign(frames, 0.0f);
    }
    void noise(uint32_t seed, float level) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> d(-level, level);
        for (auto& b : in)
            for (float& v : b) v = d(rng);
    }
    // Shared input for mono hosts, or two inputs.
    void connect(LilvInstance* instance, bool mono) {
        lilv_instance_connect_port(instance, portInputLeft, in[0].data());
        lilv_instance_connect_port(instance, portInputRight, mono ? in[0].data() : in[1].data());
        lilv_instance_connect_port(instance, portOutputLeft, out[0].data());
        lilv_instance_connect_port(instance, portOutputRight, out[1].data());
    }
    bool finite() const {
        for (const auto& b : out)
            for (float v : b)
                if (!std::isfinite(v) || std::fabs(v) > 1000.0f) return false;
        return true;
    }
    std::vector<float> in[2];
    std::vector<float> out[2];
};

}  // namespace

// Every control moved between cycles (Room Size growing to its largest, so the combs reach the
// length reserved for them), block sizes from 1 frame up, and a host switching between one
// shared input and two, the bypass switching on and off through its fades: run never
// allocates, at the lowest and the highest rate.
TEST(Lv2Realtime, RunAllocatesNothing) {
    if (!AllocationCounter::available()) GTEST_SKIP() << "allocations are not visible here";
    for (double rate : {8000.0, 384000.0}) {
        SCOPED_TRACE(rate);
        Lv2Instance lv2(LilvHost::shared(), rate);
        Buffers b(8192);
        b.noise(7, 0.5f);
        b.connect(lv2.instance(), false);
        lv2.connectBypass();
        lilv_instance_activate(lv2.instance());
        const uint32_t blocks[] = {0, 1, 7, 64, 1000, 8192};
        int64_t events = 0;
        for (int cycle = 0; cycle < 40; ++cycle) {
            const float step = static_cast<float>(cycle) / 39.0f;
            for (int32_t k = 0; k < parameterCountTotal; ++k) {
                const ControlPortInfo& c = controlPort(k);
                lv2.control[k] = c.minimum + (c.maximum - c.minimum) * (k % 2 ? step : 1.0f - step);
            }
            lv2.control[paramRoomSize] = controlPort(paramRoomSize).minimum +
                                         (controlPort(paramRoomSize).maximum - 0.1f) * step;
            if (cycle % 10 == 5) b.connect(lv2.instance(), cycle % 20 == 5);
            lv2.enabled = cycle % 8 < 4 ? 1.0f : 0.0f;
            WatchedScope watch;
            lilv_instance_run(lv2.instance(), blocks[cycle % 6]);
            events += AllocationCounter::watchedEvents();
        }
        EXPECT_EQ(events, 0);
        EXPECT_TRUE(b.finite());
        lilv_instance_deactivate(lv2.instance());
    }
}

// A control at NaN, an infinity or a huge value gives a finite sound; put back, the instance
// sounds exactly as one that never saw it.
TEST(Lv2Realtime, ControlValuesNoUserCanSetStayHarmless) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float wild[] = {nan, inf, -inf, 1e30f, -1e30f, 0.0f, -1.0f};
    LilvHost& host = LilvHost::shared();
    Lv2Instance fresh(host, 48000.0);
    Buffers expected(4000);
    expected.noise(8, 0.8f);
    expected.connect(fresh.instance(), false);
    lilv_instance_activate(fresh.instance());
    lilv_instance_run(fresh.instance(), 4000);

    for (int32_t k = 0; k < parameterCountTotal; ++k) {
        for (float value : wild) {
            SCOPED_TRACE(std::string(controlPort(k).symbol) + " = " + std::to_string(value));
            Lv2Instance lv2(host, 48000.0);
            const float normal = lv2.control[k];
            Buffers b(4000);
            b.noise(8, 0.8f);
            b.connect(lv2.instance(), false);
            lv2.control[k] = value;
            lilv_instance_activate(lv2.instance());
            lilv_instance_run(lv2.instance(), 4000);
            EXPECT_TRUE(b.finite());
            lilv_instance_deactivate(lv2.instance());
            lv2.control[k] = normal;
            lilv_instance_activate(lv2.instance());
            lilv_instance_run(lv2.instance(), 4000);
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ(
                    std::memcmp(b.out[c].data(), expected.out[c].data(), 4000 * sizeof(float)), 0);
            lilv_instance_deactivate(lv2.instance());
        }
    }
    lilv_instance_deactivate(fresh.instance());
}

// A control the host disconnects keeps the value run took last, whatever its old buffer holds
// meanwhile; connected again, its value takes effect at the next run's first frame, as it
// does for a control that stayed connected. Also for a NaN written while it was away.
TEST(Lv2Realtime, DisconnectedControlsKeepTheirValueUntilConnectedAgain) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int32_t parameter;
        float value;
    };
    const Case cases[] = {
        {paramDecay, 9.0f}, {paramWetDry, 20.0f}, {paramPreDelay, nan}, {paramStereoMix, 80.0f}};
    constexpr uint32_t block = 4096;  // long enough for the tail to answer every control
    LilvHost& host = LilvHost::shared();
    for (const Case& c : cases) {
        SCOPED_TRACE(controlPort(c.parameter).symbol);
        Lv2Instance reference(host, 44100.0);
        Lv2Instance lv2(host, 44100.0);
        Lv2Instance unchanged(host, 44100.0);  // shows that the value, once back, is heard
        Buffers want(block);
        Buffers got(block);
        Buffers before(block);
        for (Buffers* b : {&want, &got, &before}) b->noise(11, 0.5f);
        want.connect(reference.instance(), false);
        got.connect(lv2.instance(), false);
        before.connect(unchanged.instance(), false);
        for (Lv2Instance* i : {&reference, &lv2, &unchanged}) lilv_instance_activate(i->instance());
        const uint32_t port = portFirstControl + static_cast<uint32_t>(c.parameter);
        for (int cycle = 0; cycle < 4; ++cycle) {
            SCOPED_TRACE(cycle);
            if (cycle == 1) {
                lilv_instance_connect_port(lv2.instance(), port, nullptr);
                lv2.control[c.parameter] = c.value;  // unseen while disconnected
            }
            if (cycle == 3) {
                lilv_instance_connect_port(lv2.instance(), port, &lv2.control[c.parameter]);
                reference.control[c.parameter] = c.value;
            }
            for (Lv2Instance* i : {&reference, &lv2, &unchanged})
                lilv_instance_run(i->instance(), block);
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ(
                    std::memcmp(got.out[ch].data(), want.out[ch].data(), block * sizeof(float)), 0);
        }
        if (std::isfinite(c.value)) {
            EXPECT_NE(std::memcmp(got.out[0].data(), before.out[0].data(), block * sizeof(float)),
                      0);
        }
        for (Lv2Instance* i : {&reference, &lv2, &unchanged})
            lilv_instance_deactivate(i->instance());
    }
}

// A host may save while the audio thread runs: every saved record is one whole setting of
// the controls, never half of one and half of the next.
TEST(Lv2Realtime, SavingWhileRunningGivesWholeRecords) {
    LilvHost& host = LilvHost::shared();
    Lv2Instance lv2(host, 44100.0);
    Buffers b(64);
    b.connect(lv2.instance(), false);
    lilv_instance_activate(lv2.instance());
    // Two settings that differ in every control; the records they give.
    float settings[2][parameterCountTotal];
    ProgramRecord records[3];  // the third: the defaults, saved before the first run
    for (int s = 0; s < 2; ++s)
        for (int32_t k = 0; k < parameterCountTotal; ++k) {
            const ControlPortInfo& c = controlPort(k);
            settings[s][k] = s == 0 ? c.minimum : c.maximum;
            storeControlValue(records[s], k, settings[s][k]);
        }
    const auto* iface = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(lv2.instance(), LV2_STATE__interface));
    ASSERT_NE(iface, nullptr);
    const uint32_t key = host.map()->map(host.map()->handle, pluginUris::programProperty);

    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int cycle = 0; cycle < 20000; ++cycle) {
            std::memcpy(lv2.control, settings[cycle % 2], sizeof lv2.control);
            lilv_instance_run(lv2.instance(), 64);
        }
        done = true;
    });
    struct Saved {
        uint32_t key;
        std::vector<uint8_t> image;
    } saved{key, {}};
    auto store = [](LV2_State_Handle h, uint32_t k, const void* value, size_t size, uint32_t,
                    uint32_t) {
        auto* s = static_cast<Saved*>(h);
        if (k != s->key) return LV2_STATE_ERR_NO_PROPERTY;
        const auto* bytes = static_cast<const uint8_t*>(value);
        s->image.assign(bytes, bytes + size);
        return LV2_STATE_SUCCESS;
    };
    int saves = 0;
    int torn = 0;
    while (!done || saves == 0) {
        // No ASSERT here: the audio thread must be joined whatever happens.
        const LV2_State_Status status = iface->save(lilv_instance_get_handle(lv2.instance()), store,
                                                    &saved, 0, host.features());
        if (status != LV2_STATE_SUCCESS || saved.image.size() != ProgramRecord::imageSize) {
            ADD_FAILURE() << "save failed: status " << status;
            break;
        }
        ProgramRecord got;
        got.readImage(saved.image.data());
        bool whole = false;
        for (const ProgramRecord& r : records) {
            bool same = true;
            for (int32_t k = 0; k < parameterCountTotal; ++k)
                same = same && loadParameter(got, k) == loadParameter(r, k);
            whole = whole || same;
        }
        ++saves;
        if (!whole) ++torn;
    }
    audio.join();
    lilv_instance_deactivate(lv2.instance());
    EXPECT_EQ(torn, 0) << "of " << saves << " saves";
}

// Hosts such as lv2apply give no features at all: the plug-in runs and simply keeps no state.
TEST(Lv2Realtime, RunsWithoutAnyHostFeature) {
    LilvHost& host = LilvHost::shared();
    LilvInstance* instance = lilv_plugin_instantiate(host.plugin(), 44100.0, nullptr);
    ASSERT_NE(instance, nullptr);
    float controls[parameterCountTotal];
    std::vector<float> defaults(lilv_plugin_get_num_ports(host.plugin()));
    lilv_plugin_get_port_ranges_float(host.plugin(), nullptr, nullptr, defaults.data());
    for (uint32_t i = 0; i < parameterCountTotal; ++i) {
        controls[i] = defaults[portFirstControl + i];
        lilv_instance_connect_port(instance, portFirstControl + i, &controls[i]);
    }
    Buffers b(512);
    b.noise(9, 0.5f);
    b.connect(instance, false);
    lilv_instance_activate(instance);
    lilv_instance_run(instance, 512);
    EXPECT_TRUE(b.finite());
    const auto* iface = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    ASSERT_NE(iface, nullptr);
    auto store = [](LV2_State_Handle, uint32_t, const void*, size_t, uint32_t, uint32_t) {
        return LV2_STATE_SUCCESS;
    };
    EXPECT_EQ(iface->save(lilv_instance_get_handle(instance), store, nullptr, 0, nullptr),
              LV2_STATE_ERR_NO_FEATURE);
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
}
