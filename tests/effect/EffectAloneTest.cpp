// The effect built with no editor (the factory of effect/NoEditorFactory.cpp), as it also is
// when making its editor fails: it says so to the host, answers every editor request with the
// default, and everything that would tell an editor of a change works on.
#include "host/EffectFactory.h"
#include "host/EffectOpcode.h"
#include "host/HostRequest.h"
#include "hostkit/HostVersion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

int32_t quietHost(PluginDescriptor*, int32_t request, int32_t, int32_t, void*, float) {
    return request == reqVersion ? hostVersionAnswer : 0;
}

class EffectAlone : public ::testing::Test {
protected:
    void SetUp() override {
        EffectBase* effect = createEffect(quietHost);
        ASSERT_NE(effect, nullptr);
        d = effect->pluginDescriptor();
    }
    // The host's close destroys the effect, and with it whatever it owns.
    void TearDown() override {
        if (d != nullptr) dispatch(opClose);
    }
    int32_t dispatch(int32_t opcode, int32_t index = 0, int32_t value = 0,
                     void* pointer = nullptr) {
        return d->dispatchEntry(d, opcode, index, value, pointer, 0.0f);
    }
    std::vector<uint8_t> saveBank() {
        void* data = nullptr;
        const int32_t size = dispatch(opSaveChunk, 0, 0, &data);
        const auto* bytes = static_cast<const uint8_t*>(data);
        return size > 0 ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>();
    }

    PluginDescriptor* d = nullptr;
};

TEST_F(EffectAlone, TellsTheHostItHasNoEditorAndAnswersItsRequestsWithTheDefaults) {
    EXPECT_EQ(d->propertyFlags & flagEditor, 0u);
    EXPECT_NE(d->propertyFlags & flagChunks, 0u);
    void* rect = &rect;
    EXPECT_EQ(dispatch(opEditorBounds, 0, 0, &rect), 0);
    int window = 0;
    EXPECT_EQ(dispatch(opEditorOpen, 0, 0, &window), 0);
    EXPECT_EQ(dispatch(opEditorIdle), 0);
    EXPECT_EQ(dispatch(opKeyDown, 'a', 65), 0);
    EXPECT_EQ(dispatch(opKnobMode, 0, 1), 0);
    EXPECT_EQ(dispatch(opEditorClose), 0);
}

// Each of these would reach the editor (a parameter write, a program change, a bank load): with
// none, the effect's own state still follows.
TEST_F(EffectAlone, ParametersProgramsAndChunksWorkOnWithoutAnEditor) {
    d->changeParameterEntry(d, 4, 0.75f);
    EXPECT_FLOAT_EQ(d->parameterValueEntry(d, 4), 0.75f);
    const std::vector<uint8_t> edited = saveBank();
    ASSERT_EQ(edited.size(), 9216u);

    dispatch(opSelectProgram, 0, 3);
    EXPECT_EQ(dispatch(opCurrentProgram), 3);
    dispatch(opSelectProgram, 0, 0);
    EXPECT_FLOAT_EQ(d->parameterValueEntry(d, 4), 0.75f);

    d->changeParameterEntry(d, 4, 0.25f);
    std::vector<uint8_t> image = edited;
    EXPECT_EQ(dispatch(opLoadChunk, 0, static_cast<int32_t>(image.size()), image.data()), 1);
    EXPECT_FLOAT_EQ(d->parameterValueEntry(d, 4), 0.75f);

    // And it still reverberates: an impulse leaves a finite tail.
    dispatch(opActivation, 0, 1);
    std::vector<float> left(4096, 0.0f), right(4096, 0.0f), outLeft(4096), outRight(4096);
    left[0] = right[0] = 1.0f;
    float* inputs[2] = {left.data(), right.data()};
    float* outputs[2] = {outLeft.data(), outRight.data()};
    d->processReplaceEntry(d, inputs, outputs, 4096);
    double tail = 0.0;
    for (size_t i = 1024; i < outLeft.size(); ++i) tail += std::fabs(outLeft[i]);
    EXPECT_TRUE(std::isfinite(tail));
    EXPECT_GT(tail, 0.0);
}

}  // namespace
