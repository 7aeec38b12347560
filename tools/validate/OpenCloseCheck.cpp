// open-close: instances made and destroyed cold (library freshly loaded) and warm, one after
// another and eight alive at once; no instance may see another's parameters or sound.
#include "tools/validate/CheckContext.h"
#include "tools/validate/CheckFailure.h"
#include "tools/validate/CheckHelpers.h"
#include "tools/validate/EffectInstance.h"
#include "tools/validate/StereoBuffers.h"
#include "tools/validate/TestSignal.h"

#include <memory>
#include <vector>

namespace {

constexpr int instancesFull = 200;
constexpr int instancesQuick = 20;
constexpr int together = 8;
constexpr int independenceFrames = 4096;

// Distinct values per instance, so a shared field would show up as a mismatch.
float valueFor(int instance, int parameter) {
    return static_cast<float>((instance * 7 + parameter * 3) % 23) / 22.0f;
}

void checkIndependence(std::vector<std::unique_ptr<EffectInstance>>& effects, int round) {
    const int count = static_cast<int>(effects.size());
    std::vector<std::vector<float>> expected(count);
    for (int k = 0; k < count; ++k) {
        EffectInstance& e = *effects[k];
        if (e.programCount() > 0) e.selectProgram(k % e.programCount());
        for (int p = 0; p < e.parameterCount(); ++p) e.setParameter(p, valueFor(k, p));
        for (int p = 0; p < e.parameterCount(); ++p) expected[k].push_back(e.parameterValue(p));
    }
    for (int k = 0; k < count; ++k)
        for (int p = 0; p < effects[k]->parameterCount(); ++p)
            if (effects[k]->parameterValue(p) != expected[k][p])
                throw CheckFailure("round " + std::to_string(round) + ": parameter " +
                                   std::to_string(p) + " of instance " + std::to_string(k) +
                                   " changed when the other instances were set");

    // Sound into the first only: the others, fed silence from a cleared start, stay silent.
    for (auto& e : effects) e->start(44100.0f, independenceFrames, 2);
    StereoBuffers loud(independenceFrames, false);
    StereoBuffers quiet(independenceFrames, false);
    TestSignal noise(SignalKind::noise, 44100.0f, 17u + static_cast<uint32_t>(round), 0.0);
    for (int block = 0; block < 4; ++block) {
        noise.fill(loud.input(0), loud.input(1), independenceFrames);
        effects[0]->process(loud.inputs(), loud.outputs(), independenceFrames,
                            effects[0]->canReplace());
        for (int k = 1; k < count; ++k) {
            quiet.clearOutputs(independenceFrames);
            effects[k]->process(quiet.inputs(), quiet.outputs(), independenceFrames,
                                effects[k]->canReplace());
            if (quiet.peak(independenceFrames) != 0.0f)
                throw CheckFailure("round " + std::to_string(round) + ": instance " +
                                   std::to_string(k) +
                                   " fed silence gave sound while instance 0 was fed noise");
        }
    }
}

}  // namespace

std::string runOpenCloseCheck(CheckContext& context) {
    const int count = context.quick ? instancesQuick : instancesFull;
    for (int i = 0; i < count; ++i) {
        const std::shared_ptr<PluginLibrary> module = openPluginLibrary(context.pluginPath);
        EffectInstance effect(module);
        effect.dispatch(opOpen);
        effect.close();
    }
    const std::shared_ptr<PluginLibrary> module = openPluginLibrary(context.pluginPath);
    for (int i = 0; i < count; ++i) {
        EffectInstance effect(module);
        effect.dispatch(opOpen);
        // Every other one is switched on before it goes, as hosts often do.
        if (i % 2 == 1) effect.start(48000.0f, 512, 2);
        effect.close();
    }
    const int rounds = count / together;
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::unique_ptr<EffectInstance>> effects;
        for (int k = 0; k < together; ++k) {
            effects.push_back(std::make_unique<EffectInstance>(module));
            effects.back()->dispatch(opOpen);
        }
        checkIndependence(effects, round);
        // Closed in a shuffled order: nothing may depend on the order of creation.
        context.random.shuffle(effects);
    }
    return std::to_string(count) + " cold, " + std::to_string(count) + " warm, " +
           std::to_string(rounds) + " rounds of " + std::to_string(together) + " at once";
}
