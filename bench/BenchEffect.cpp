/*
 * Opens the plug-in as a host would and answers an effect only once its descriptor passes every
 * check; the other calls then load a bench program into that effect and run blocks through it.
 */
#include "bench/BenchEffect.h"

#include "hostkit/PluginLibrary.h"

#include <malloc.h>

std::string defaultPluginPath() { return PluginLibrary::executableFolder() + "/lirandomere.so"; }

std::unique_ptr<HostedEffect> openEffect(const std::string& path, std::string& error) {
    std::shared_ptr<PluginLibrary> library = PluginLibrary::open(path, error);
    if (library == nullptr) {
        // The right-hand side is built before the assignment, so the loader's own reason in error
        // survives at the end of the new text.
        error = "cannot load " + path + ": " + error;
        return nullptr;
    }
    auto effect = std::make_unique<HostedEffect>(library);
    if (effect->descriptor() == nullptr) {
        error = "main of " + path + " answered null";
        return nullptr;
    }
    const std::string problem = HostedEffect::descriptorProblem(*effect->descriptor());
    if (!problem.empty() || !effect->canReplace()) {
        error = "the descriptor of " + path +
                " is not usable: " + (problem.empty() ? "it cannot replace" : problem);
        return nullptr;
    }
    return effect;
}

void applyProgram(HostedEffect& effect, const BenchProgram& program) {
    effect.selectProgram(program.factoryIndex);
    // The slot is selected first because the three writes below are changes on top of it; the
    // plain program stops here with the factory values.
    if (!program.filtersAndGate) return;
    effect.setParameter(benchsetting::paramHighPass, benchsetting::highPassNormalized);
    effect.setParameter(benchsetting::paramLowPass, benchsetting::lowPassNormalized);
    effect.setParameter(benchsetting::paramGate, benchsetting::gateOnNormalized);
}

void processReplace(HostedEffect& effect, float* const* inputs, float* const* outputs,
                    int32_t frames) {
    effect.processReplace(const_cast<float**>(inputs), const_cast<float**>(outputs), frames);
}

int64_t heapInUse() { return static_cast<int64_t>(mallinfo2().uordblks); }
