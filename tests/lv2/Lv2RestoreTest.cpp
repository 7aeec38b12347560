// Presets and projects restored while the instance plays: restore hands the program over and
// run takes it at the start of its next cycle, through the host's worker when the host gives
// one to restore, directly when not, with no lock and no allocation on the audio side.
#include <gtest/gtest.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BinaryReference.h"
#include "LilvHost.h"
#include "RenderChecks.h"
#include "engine/ProgramRecord.h"
#include "lv2/ControlPorts.h"
#include "lv2/PluginUris.h"
#include "lv2/RestoredProgram.h"
#include "tools/validate/AllocationCounter.h"

namespace {

constexpr double testRate = 44100.0;

// The worker a host passes to restore, run as jalv runs it: the work at once on the restoring
// thread, its responses kept until the audio thread delivers them after its next run.
class TestWorker {
public:
    explicit TestWorker(LilvHost& host, LilvInstance* instance) : instance(instance) {
        iface = static_cast<const LV2_Worker_Interface*>(
            lilv_instance_get_extension_data(instance, LV2_WORKER__interface));
        for (const LV2_Feature* const* f = host.features(); *f != nullptr; ++f)
            withSchedule.push_back(*f);
        withSchedule.push_back(&scheduleFeature);
        withSchedule.push_back(nullptr);
    }
    const LV2_Feature* const* features() const { return withSchedule.data(); }
    bool available() const { return iface != nullptr && iface->work != nullptr; }

    // [audio] Hands the responses waiting to the instance; answers the allocations
    // the instance made while taking them.
    int64_t deliver() {
        std::deque<std::vector<uint8_t>> ready;
        {
            std::lock_guard<std::mutex> hold(lock);
            ready.swap(responses);
        }
        int64_t events = 0;
        for (const auto& r : ready) {
            WatchedScope watch;
            iface->work_response(lilv_instance_get_handle(instance),
                                 static_cast<uint32_t>(r.size()), r.data());
            events += AllocationCounter::watchedEvents();
        }
        return events;
    }

private:
    static LV2_Worker_Status schedule(LV2_Worker_Schedule_Handle h, uint32_t size,
                                      const void* data) {
        auto* me = static_cast<TestWorker*>(h);
        return me->iface->work(lilv_instance_get_handle(me->instance), respond, me, size, data);
    }
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle h, uint32_t size, const void* data) {
        auto* me = static_cast<TestWorker*>(h);
        const auto* bytes = static_cast<const uint8_t*>(data);
        std::lock_guard<std::mutex> hold(me->lock);
        me->responses.emplace_back(bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }

    LilvInstance* instance;
    const LV2_Worker_Interface* iface = nullptr;
    LV2_Worker_Schedule scheduleData{this, schedule};
    LV2_Feature scheduleFeature{LV2_WORKER__schedule, &scheduleData};
    std::vector<const LV2_Feature*> withSchedule;
    std::mutex lock;
    std::deque<std::vector<uint8_t>> responses;
};

// The four audio ports connected to buffers of frames samples at level, and the instance
// activated.
struct ActiveBuffers {
    ActiveBuffers(LilvInstance* instance, size_t frames, float level) {
        for (auto& b : buffers) b.assign(frames, level);
        for (uint32_t p = 0; p < 4; ++p) lilv_instance_connect_port(instance, p, buffers[p].data());
        lilv_instance_activate(instance);
    }
    std::vector<float> buffers[4];
};

std::vector<uint8_t> imageOf(const ProgramRecord& p) {
    std::vector<uint8_t> image(ProgramRecord::imageSize);
    p.writeImage(image.data());
    return image;
}

// The program record the instance would save now.
std::vector<uint8_t> savedImage(LilvHost& host, LilvInstance* instance) {
    const auto* iface = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    std::vector<uint8_t> image;
    auto store = [](LV2_State_Handle h, uint32_t, const void* value, size_t size, uint32_t,
                    uint32_t) {
        const auto* bytes = static_cast<const uint8_t*>(value);
        static_cast<std::vector<uint8_t>*>(h)->assign(bytes, bytes + size);
        return LV2_STATE_SUCCESS;
    };
    iface->save(lilv_instance_get_handle(instance), store, &image, 0, host.features());
    return image;
}

// The name and every parameter as the record's own operations read them (the image also
// carries the gates' running state).
::testing::AssertionResult sameProgram(const std::vector<uint8_t>& image, const ProgramRecord& p) {
    if (image.size() != ProgramRecord::imageSize)
        return ::testing::AssertionFailure() << "an image of " << image.size() << " bytes";
    ProgramRecord got;
    got.readImage(image.data());
    if (std::strcmp(got.name, p.name) != 0)
        return ::testing::AssertionFailure() << got.name << " instead of " << p.name;
    for (int32_t k = 0; k < parameterCountTotal; ++k)
        if (loadParameter(got, k) != loadParameter(p, k))
            return ::testing::AssertionFailure() << p.name << ": parameter " << k << " differs";
    return ::testing::AssertionSuccess();
}

}  // namespace

// A preset picked during playback sounds from the next cycle as the binary plug-in sounds when
// its host loads that program at the same frame: the lines keep their sound, the controls the
// host sets afterwards change nothing. The worker's response is delivered after the cycle
// during which the restore came, as jalv delivers it.
TEST(Lv2Restore, DuringPlaybackSoundsAsTheBinaryPluginLoadingTheProgram) {
    struct Case {
        int32_t program;
        bool throughWorker;
        int block;
        size_t restoreAfter;  // blocks
    };
    const Case cases[] = {{10, false, 64, 20}, {3, true, 64, 20},   {8, false, 1, 1500},
                          {5, true, 1000, 2},  {1, false, 4096, 1}, {10, true, 17, 100}};
    LilvHost& host = LilvHost::shared();
    for (const Case& c : cases) {
        SCOPED_TRACE("program " + std::to_string(c.program) +
                     (c.throughWorker ? " through the worker" : " directly") + ", block " +
                     std::to_string(c.block));
        const std::vector<float> in = testSignal(2, testRate, 70 + c.program);
        const std::string uri = pluginUris::presetUri(factory(c.program).name);
        Lv2Instance lv2(host, testRate);
        TestWorker worker(host, lv2.instance());
        ASSERT_TRUE(worker.available());
        const std::vector<float> got =
            lv2.render(in, Wiring::separate, c.block, tailOf(testRate), [&](size_t block) {
                if (block + 1 == c.restoreAfter)
                    lv2.applyPreset(uri, true, c.throughWorker ? worker.features() : nullptr);
                worker.deliver();
            });
        const size_t takenAt = c.restoreAfter * static_cast<size_t>(c.block);
        BinaryReference ref;
        EXPECT_TRUE(sameBits(
            got, ref.renderLoadingAt(in, 2, testRate, takenAt, imageOf(factory(c.program)))));
    }
}

// After the hand-over the instance is what a fresh instance restored with the same state is:
// it saves the same record and the same project, and started again it renders the same bits.
// Also when an older restore reaches it through the worker after a newer one came directly.
TEST(Lv2Restore, AfterTheHandOverTheInstanceIsAFreshlyRestoredOne) {
    LilvHost& host = LilvHost::shared();
    const std::string uri = pluginUris::presetUri("Cathedral");
    for (bool stale : {false, true}) {
        SCOPED_TRACE(stale ? "an older restore arriving late" : "one restore");
        Lv2Instance running(host, testRate);
        TestWorker worker(host, running.instance());
        running.control[paramDecay] *= 0.5f;  // a setting of the user's before the preset
        running.render(testSignal(2, testRate, 80), Wiring::inPlace, 128, 0, [&](size_t block) {
            if (block == 10 && stale)
                running.applyPreset(pluginUris::presetUri("Hall"), true, worker.features());
            if (block == 10) running.applyPreset(uri);
            if (block == 12) worker.deliver();
        });
        Lv2Instance fresh(host, testRate);
        fresh.applyPreset(uri);
        const std::vector<float> in = testSignal(2, testRate, 81);
        EXPECT_TRUE(sameBits(running.render(in, Wiring::separate, 256, tailOf(testRate)),
                             fresh.render(in, Wiring::separate, 256, tailOf(testRate))));
        // After the same render, since the record also carries the gates' running state.
        EXPECT_EQ(savedImage(host, running.instance()), savedImage(host, fresh.instance()));
        EXPECT_EQ(running.saveState(), fresh.saveState());
    }
}

// Taking a restored program, whichever way it came, allocates nothing in run or in the
// worker's response; nor does a restore that arrives while the previous one waits.
TEST(Lv2Restore, TakingTheProgramAllocatesNothing) {
    if (!AllocationCounter::available()) GTEST_SKIP() << "allocations are not visible here";
    LilvHost& host = LilvHost::shared();
    const std::vector<std::string> uris = host.presetUris();
    Lv2Instance lv2(host, testRate);
    TestWorker worker(host, lv2.instance());
    const ActiveBuffers b(lv2.instance(), 256, 0.25f);
    int64_t events = 0;
    for (size_t cycle = 0; cycle < 3 * uris.size(); ++cycle) {
        const std::string& uri = uris[cycle % uris.size()];
        lv2.applyPreset(uri, true, cycle % 3 == 1 ? worker.features() : nullptr);
        if (cycle % 3 == 2) lv2.applyPreset(uris[(cycle + 5) % uris.size()]);
        {
            WatchedScope watch;
            lilv_instance_run(lv2.instance(), 256);
            events += AllocationCounter::watchedEvents();
        }
        events += worker.deliver();
    }
    lilv_instance_deactivate(lv2.instance());
    EXPECT_EQ(events, 0);
}

// Presets restored on one thread while another runs the instance, with and without the
// worker, as hosts do both: the thread-sanitizer stage runs this and finds no race, and the
// instance ends on the last preset. The controls reach the audio thread as a host passes them.
TEST(Lv2Restore, PresetsRestoredOnAnotherThreadWhileRunning) {
    LilvHost& host = LilvHost::shared();
    std::vector<std::string> uris;
    for (int32_t p = 0; p < ProgramRecord::factoryCount; ++p)
        uris.push_back(pluginUris::presetUri(factory(p).name));
    std::vector<std::vector<float>> presetControls;
    for (const std::string& uri : uris) {
        Lv2Instance probe(host, testRate);
        probe.presetControls(uri);
        presetControls.emplace_back(probe.control, probe.control + parameterCountTotal);
    }
    Lv2Instance lv2(host, testRate);
    TestWorker worker(host, lv2.instance());
    ActiveBuffers b(lv2.instance(), 64, 0.0f);
    auto& buffers = b.buffers;

    std::atomic<int> preset{-1};
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        while (!stop.load()) {
            for (int c = 0; c < 2; ++c)
                for (float& v : buffers[c]) v = noise(rng);
            if (const int p = preset.load(); p >= 0)
                std::copy(presetControls[p].begin(), presetControls[p].end(), lv2.control);
            lilv_instance_run(lv2.instance(), 64);
            worker.deliver();
        }
    });
    constexpr int restores = 300;
    for (int r = 0; r < restores; ++r) {
        const int p = r % static_cast<int>(uris.size());
        lv2.applyPreset(uris[p], false, r % 2 ? worker.features() : nullptr);
        preset.store(p);
        if (r % 7 == 0) std::this_thread::yield();
    }
    // Once more after the controls have settled on it, so that the end is certain.
    const int last = (restores - 1) % static_cast<int>(uris.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    lv2.applyPreset(uris[last], false);
    const std::vector<uint8_t> saved = savedImage(host, lv2.instance());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop.store(true);
    audio.join();
    lilv_instance_deactivate(lv2.instance());
    EXPECT_TRUE(sameProgram(saved, factory(last)));
    EXPECT_TRUE(sameProgram(savedImage(host, lv2.instance()), factory(last)));
}

// Worker messages the plug-in never scheduled (a wrong size, none, a ticket no restore gave
// out) are refused and change nothing: a later restore still arrives.
TEST(Lv2Restore, WorkerMessagesItNeverScheduledChangeNothing) {
    LilvHost& host = LilvHost::shared();
    Lv2Instance lv2(host, testRate);
    const auto* iface = static_cast<const LV2_Worker_Interface*>(
        lilv_instance_get_extension_data(lv2.instance(), LV2_WORKER__interface));
    ASSERT_NE(iface, nullptr);
    LV2_Handle handle = lilv_instance_get_handle(lv2.instance());
    const ActiveBuffers b(lv2.instance(), 64, 0.25f);
    std::vector<uint8_t> forged(ProgramRecord::imageSize + 64, 0xff);
    auto respond = [](LV2_Worker_Respond_Handle, uint32_t, const void*) {
        return LV2_WORKER_SUCCESS;
    };
    EXPECT_EQ(iface->work(handle, respond, nullptr, 3, forged.data()), LV2_WORKER_ERR_UNKNOWN);
    EXPECT_EQ(iface->work(handle, respond, nullptr, 0, nullptr), LV2_WORKER_ERR_UNKNOWN);
    for (uint32_t size : {0u, 3u, static_cast<uint32_t>(forged.size())})
        EXPECT_EQ(iface->work_response(handle, size, forged.data()), LV2_WORKER_ERR_UNKNOWN);
    EXPECT_EQ(iface->work_response(handle, 0, nullptr), LV2_WORKER_ERR_UNKNOWN);
    // The right size, but a ticket beyond every restore's (all bits set) and a name of 0xff.
    const auto messageSize = static_cast<uint32_t>(sizeof(RestoredProgram));
    EXPECT_EQ(iface->work_response(handle, messageSize, forged.data()), LV2_WORKER_ERR_UNKNOWN);
    lilv_instance_run(lv2.instance(), 64);
    EXPECT_TRUE(sameProgram(savedImage(host, lv2.instance()), factory(0)));
    lv2.applyPreset(pluginUris::presetUri("Hall"));
    lilv_instance_run(lv2.instance(), 64);
    lilv_instance_deactivate(lv2.instance());
    EXPECT_TRUE(sameProgram(savedImage(host, lv2.instance()), factory(3)));
}
