// The LV2 bundle in a host written on the LV2 library, held against the binary plug-in driven
// by the project's own host code: the same program, settings and input give the same bits.
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/state/state.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "BinaryReference.h"
#include "LilvHost.h"
#include "RenderChecks.h"
#include "engine/ProgramRecord.h"
#include "lv2/ControlPorts.h"
#include "lv2/PluginUris.h"

namespace {

constexpr double testRate = 44100.0;

}  // namespace

// Each factory preset, applied the way lilv hosts apply presets, sounds as the program selected
// in the binary plug-in; mono hosts and both block extremes included.
TEST(Lv2Presets, SoundLikeTheProgramsOfTheBinaryPlugin) {
    LilvHost& host = LilvHost::shared();
    const std::vector<std::string> uris = host.presetUris();
    ASSERT_EQ(uris.size(), static_cast<size_t>(ProgramRecord::factoryCount));
    for (int32_t program = 0; program < ProgramRecord::factoryCount; ++program) {
        const ProgramRecord p = factory(program);
        const std::string uri = pluginUris::presetUri(p.name);
        SCOPED_TRACE(uri);
        for (Wiring wiring : {Wiring::separate, Wiring::monoShared}) {
            const int channels = wiring == Wiring::monoShared ? 1 : 2;
            const int block = program % 2 == 0 ? 1 : 4096;
            const std::vector<float> in = testSignal(channels, testRate, 10 + program);
            BinaryReference ref;
            ref.host->selectProgram(program);
            Lv2Instance lv2(host, testRate);
            lv2.applyPreset(uri);
            EXPECT_TRUE(sameBits(lv2.render(in, wiring, block, tailOf(testRate)),
                                 ref.render(in, channels, testRate, 512)));
        }
    }
}

// Hosts that pass a preset's control values to the audio thread some cycles after restoring
// its state: the values stand for the restored program, so nothing recalculates (which would
// restart the gate's slow envelope) and the sound stays the program's.
TEST(Lv2Presets, ControlsArrivingAfterTheStateChangeNothing) {
    LilvHost& host = LilvHost::shared();
    const std::string uri = pluginUris::presetUri("Gated drums");
    const std::vector<float> in = testSignal(2, testRate, 20);
    BinaryReference ref;
    ref.host->selectProgram(10);
    Lv2Instance lv2(host, testRate);
    lv2.applyPreset(uri, false);
    EXPECT_TRUE(sameBits(lv2.render(in, Wiring::separate, 64, tailOf(testRate),
                                    [&](size_t block) {
                                        if (block == 0) lv2.presetControls(uri);
                                    }),
                         ref.render(in, 2, testRate, 512)));
}

// Control values in the user's units give what the binary plug-in's normalized values give:
// every parameter moved, in each wiring, at several block sizes and rates.
TEST(Lv2Controls, RenderLikeTheSameSettingsInTheBinaryPlugin) {
    struct Case {
        int32_t program;
        std::vector<std::pair<int32_t, float>> settings;  // parameter, normalized value
        double rate;
        Wiring wiring;
        int block;
    };
    const std::vector<Case> cases = {
        {3,
         {{paramDecay, 0.75f}, {paramRoomSize, 0.875f}, {paramWetDry, 0.25f}},
         44100,
         Wiring::separate,
         64},
        {0,
         {{paramHighPass, 0.5f}, {paramLowPass, 0.5f}, {paramStereoMix, 0.5f}},
         48000,
         Wiring::inPlace,
         1},
        {10,
         {{paramThreshold, 0.625f}, {paramSensitivity, 0.25f}, {paramFadeOut, 0.5f}},
         96000,
         Wiring::separate,
         333},
        {6,
         {{paramPreDelay, 0.375f}, {paramDamping, 0.625f}, {paramGate, 1.0f}},
         22050,
         Wiring::monoShared,
         4096},
        {1,
         {{paramRoomSize, 0.0f}, {paramDecay, 1.0f}, {paramWetDry, 0.0f}},
         8000,
         Wiring::inPlace,
         17},
        {8,
         {{paramRoomSize, 1.0f}, {paramPreDelay, 1.0f}, {paramLowPass, 0.0f}},
         384000,
         Wiring::separate,
         8192},
    };
    LilvHost& host = LilvHost::shared();
    for (size_t n = 0; n < cases.size(); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE("case " + std::to_string(n));
        const int channels = c.wiring == Wiring::monoShared ? 1 : 2;
        const std::vector<float> in = testSignal(channels, c.rate, 30 + static_cast<uint32_t>(n));
        BinaryReference ref;
        ref.host->selectProgram(c.program);
        ProgramRecord target = factory(c.program);
        Lv2Instance lv2(host, c.rate);
        for (int32_t k = 0; k < parameterCountTotal; ++k)
            lv2.control[k] = controlValueOf(target, k);
        for (auto [parameter, x] : c.settings) {
            ref.host->setParameter(parameter, x);
            storeParameter(target, parameter, x);
            ASSERT_TRUE(controlValueIsExact(target, parameter)) << "parameter " << parameter;
            lv2.control[parameter] = controlValueOf(target, parameter);
        }
        EXPECT_TRUE(sameBits(lv2.render(in, c.wiring, c.block, tailOf(c.rate)),
                             ref.render(in, channels, c.rate, 256)));
    }
}

// A host project saved and loaded again: a fresh instance restored from the saved text plays
// the program bit for bit, also fields no control value can stand for exactly.
TEST(Lv2State, RoundTripKeepsValuesBetweenTheControlSteps) {
    LilvHost& host = LilvHost::shared();
    ProgramRecord program = factory(10);
    program.decay = 0.9123457f;
    program.wetDry = 0.3333333f;
    for (ChannelGate& gate : program.gates) {
        gate.openThreshold = 0.0432101f;
        gate.closeThreshold = 0.01f;  // not half of it: only the record can carry this
    }
    std::snprintf(program.name, sizeof program.name, "%s", "Saved Project");
    uint8_t image[ProgramRecord::imageSize];
    program.writeImage(image);
    const std::vector<uint8_t> bytes(image, image + sizeof image);

    // The record reaches an instance through the state interface, as from any saved project;
    // lilv then writes the project's text, and a fresh instance is restored from that text.
    Lv2Instance crafted(host, testRate);
    const auto* iface = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(crafted.instance(), LV2_STATE__interface));
    ASSERT_NE(iface, nullptr);
    struct Retrieve {
        const uint8_t* image;
        uint32_t key, type;
        static const void* call(LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type,
                                uint32_t* flags) {
            auto* r = static_cast<Retrieve*>(h);
            if (key != r->key) return nullptr;
            *size = ProgramRecord::imageSize;
            *type = r->type;
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            return r->image;
        }
    } retrieve{image, host.map()->map(host.map()->handle, pluginUris::programProperty),
               host.map()->map(host.map()->handle, LV2_ATOM__Chunk)};
    ASSERT_EQ(iface->restore(lilv_instance_get_handle(crafted.instance()), Retrieve::call,
                             &retrieve, 0, host.features()),
              LV2_STATE_SUCCESS);
    const std::string project = crafted.saveState();

    Lv2Instance reloaded(host, testRate);
    reloaded.restoreState(project);
    EXPECT_EQ(reloaded.saveState(), project);  // and it would save the same project again
    const std::vector<float> in = testSignal(2, testRate, 50);
    BinaryReference ref;
    ASSERT_TRUE(ref.host->loadChunk(bytes, true));
    EXPECT_TRUE(sameBits(reloaded.render(in, Wiring::separate, 128, tailOf(testRate)),
                         ref.render(in, 2, testRate, 128)));
}

// A fresh instance at its default controls is factory program 0 at every common rate.
TEST(Lv2Rates, DefaultsSoundLikeProgramZeroAtEveryRate) {
    LilvHost& host = LilvHost::shared();
    for (double rate : {8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0,
                        96000.0, 176400.0, 192000.0, 352800.0, 384000.0}) {
        SCOPED_TRACE(rate);
        const std::vector<float> in = testSignal(2, rate, 60);
        BinaryReference ref;
        Lv2Instance lv2(host, rate);
        EXPECT_TRUE(sameBits(lv2.render(in, Wiring::separate, 1024, tailOf(rate)),
                             ref.render(in, 2, rate, 1024)));
    }
}
