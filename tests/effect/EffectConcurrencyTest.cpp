// One effect driven from three threads at once, as hosts do: the audio thread processes blocks
// while automation writes parameters and the user-interface thread selects programs, renames
// them, switches the effect off and on, saves and loads chunks and reads value texts and
// units. Built under the thread sanitizer by scripts/checks/30-tsan.sh; here it shows that
// nothing crashes and the sound stays finite.
#include "host/EffectFactory.h"
#include "host/EffectOpcode.h"
#include "host/HostRequest.h"
#include "hostkit/HostVersion.h"
#include "tests/support/TestSeed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

// Puts one descriptor under load through a thin wrapper that adds no locking, so calls from the
// three threads meet inside the effect. Everything up to the two chunk images happens on one
// thread, since the workers need an activated effect and finished images. The audio and automation
// threads then run fixed numbers of steps while the test's own thread plays the user interface.
// Both are joined before the final checks and the close. One seed, offset by 0, 1 and 2, drives
// the random choices, so each thread's sequence can be repeated, though not how they interleave.
int32_t quietHost(PluginDescriptor*, int32_t request, int32_t, int32_t, void*, float) {
    // Every request except the version gets 0. For reqLinked that means the second input is
    // connected, so the effect runs in stereo.
    return request == reqVersion ? hostVersionAnswer : 0;
}

// Holds a plain pointer and does not own the descriptor, so no call may be made through it after
// opClose.
class Plugin {
public:
    explicit Plugin(PluginDescriptor* d) : d(d) {}
    int32_t dispatch(int32_t opcode, int32_t index = 0, int32_t value = 0, void* pointer = nullptr,
                     float opt = 0.0f) {
        return d->dispatchEntry(d, opcode, index, value, pointer, opt);
    }
    void process(float** in, float** out, int32_t frames, bool replacing) {
        (replacing ? d->processReplaceEntry : d->processAddEntry)(d, in, out, frames);
    }
    void change(int32_t index, float value) { d->changeParameterEntry(d, index, value); }
    float value(int32_t index) { return d->parameterValueEntry(d, index); }
    // Copies the bytes at once, because the pointer leads to the effect's own memory, which later
    // calls can change. It relies on the save succeeding and does not handle a refusal.
    std::vector<uint8_t> save(bool oneProgram) {
        void* data = nullptr;
        const int32_t size = dispatch(opSaveChunk, oneProgram ? 1 : 0, 0, &data);
        const auto* bytes = static_cast<const uint8_t*>(data);
        return std::vector<uint8_t>(bytes, bytes + size);
    }

private:
    PluginDescriptor* d;
};

// The work is counted in steps, not in time: 1500 blocks of 128 frames make 192000 frames whatever
// the speed of the machine.
constexpr int32_t blockCount = 1500;
constexpr int32_t blockFrames = 128;
constexpr int32_t automationSteps = 6000;
constexpr int32_t interfaceSteps = 1500;

TEST(EffectConcurrency, ProcessingWhileParametersProgramsAndChunksChange) {
    const uint32_t seed = testSeed(20261221);
    SCOPED_TRACE(testing::Message() << "seed " << seed);

    EffectBase* effect = createEffect(quietHost);
    ASSERT_NE(effect, nullptr);
    PluginDescriptor* descriptor = effect->pluginDescriptor();
    Plugin plugin(descriptor);
    // Must come before the audio thread starts, as processing does nothing until the first
    // activation.
    plugin.dispatch(opActivation, 0, 1);

    // Chunks made before the threads start: a program image and a bank with edits in it.
    const std::vector<uint8_t> programImage = plugin.save(true);
    // Made after the program image was taken, so record 0 of the bank differs from that image and
    // loading one after the other really changes values.
    plugin.change(3, 0.9f);
    std::vector<uint8_t> bankImage = plugin.save(false);

    // Atomic because the audio thread sets it. The verdict is read only after that thread has been
    // joined.
    std::atomic<bool> nonFinite{false};
    std::thread audio([&] {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
        std::vector<float> left(blockFrames), right(blockFrames), outLeft(blockFrames),
            outRight(blockFrames);
        float* inputs[2] = {left.data(), right.data()};
        float* outputs[2] = {outLeft.data(), outRight.data()};
        for (int32_t b = 0; b < blockCount; ++b) {
            for (int32_t j = 0; j < blockFrames; ++j) {
                left[j] = sample(random);
                right[j] = sample(random);
            }
            // Blocks 0, 3, 6 and so on are added, the two between them replace.
            const bool replacing = b % 3 != 0;
            // Adding sums into the buffer, so without clearing it the earlier blocks would pile up
            // in the result.
            if (!replacing) std::fill(outLeft.begin(), outLeft.end(), 0.0f);
            if (!replacing) std::fill(outRight.begin(), outRight.end(), 0.0f);
            plugin.process(inputs, outputs, blockFrames, replacing);
            for (int32_t j = 0; j < blockFrames; ++j)
                if (!std::isfinite(outLeft[j]) || !std::isfinite(outRight[j])) nonFinite = true;
        }
    });

    std::thread automation([&] {
        std::mt19937 random(seed + 1);
        std::uniform_int_distribution<int32_t> index(0, 11);
        std::uniform_real_distribution<float> value(0.0f, 1.0f);
        char text[64];
        for (int32_t step = 0; step < automationSteps; ++step) {
            const int32_t i = index(random);
            plugin.change(i, value(random));
            (void)plugin.value(index(random));
            // Of every four steps one asks for a text, one for a unit and two only write and read
            // values.
            if (step % 4 == 0) plugin.dispatch(opParameterText, i, 0, text);
            if (step % 4 == 1) plugin.dispatch(opParameterUnit, i, 0, text);
        }
    });

    std::mt19937 random(seed + 2);
    std::uniform_int_distribution<int32_t> program(0, 31);
    // Eleven equally likely actions. Selecting a program takes three of them, and 10 falls through
    // to the default case.
    std::uniform_int_distribution<int32_t> action(0, 10);
    char name[64];
    for (int32_t step = 0; step < interfaceSteps; ++step) {
        switch (action(random)) {
        case 0:
        case 1:
        case 2: plugin.dispatch(opSelectProgram, 0, program(random)); break;
        case 3: plugin.dispatch(opRenameProgram, 0, 0, const_cast<char*>("Stress")); break;
        case 4: plugin.dispatch(opProgramName, 0, 0, name); break;
        case 5:
            // The cast only satisfies the entry's void pointer. The same image is loaded again and
            // again, so the effect must not write to it.
            plugin.dispatch(opLoadChunk, 1, static_cast<int32_t>(programImage.size()),
                            const_cast<uint8_t*>(programImage.data()));
            break;
        case 6: {
            std::vector<uint8_t> saved = plugin.save(false);
            plugin.dispatch(opLoadChunk, 0, static_cast<int32_t>(saved.size()), saved.data());
            break;
        }
        case 7:
            plugin.dispatch(opLoadChunk, 0, static_cast<int32_t>(bankImage.size()),
                            bankImage.data());
            break;
        case 8:
            // The audio thread is not paused, so a block can be in progress while the effect is
            // switched off and prepared again.
            plugin.dispatch(opActivation, 0, 0);
            plugin.dispatch(opActivation, 0, 1);
            break;
        case 9: {
            // The program chunk is copied away while audio and automation change the record.
            std::vector<uint8_t> saved = plugin.save(true);
            plugin.dispatch(opLoadChunk, 1, static_cast<int32_t>(saved.size()), saved.data());
            break;
        }
        default: plugin.dispatch(opProgramNameAt, program(random), 0, name); break;
        }
    }
    // Both threads use the descriptor, so they must have ended before opClose below.
    automation.join();
    audio.join();

    EXPECT_FALSE(nonFinite.load());
    const int32_t current = plugin.dispatch(opCurrentProgram);
    EXPECT_GE(current, 0);
    EXPECT_LT(current, 32);
    plugin.dispatch(opClose);
}

}  // namespace
