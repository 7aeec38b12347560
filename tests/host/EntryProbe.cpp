// Built with the plug-in's entry file into a module of its own, so a test can see what the
// load-time entry stored and how main copes with an effect that cannot be created.
#include <new>

#include "host/EffectFactory.h"
#include "host/ExtendedEffect.h"
#include "host/ModuleHandle.h"

namespace {

// How the next createEffect behaves.
enum FactoryMode { buildEffect = 0, answerNull = 1, throwBadAlloc = 2 };
int factoryMode = buildEffect;

class ProbeEffect : public ExtendedEffect {
public:
    explicit ProbeEffect(HostCallback callback) : ExtendedEffect(callback, 1, 0) {}
    void processAdd(float**, float**, int32_t) override {}
};

}  // namespace

EffectBase* createEffect(HostCallback hostCallback) {
    if (factoryMode == answerNull) return nullptr;
    if (factoryMode == throwBadAlloc) throw std::bad_alloc();
    return new ProbeEffect(hostCallback);
}

extern "C" LRM_EXPORT void* probeModuleHandle() { return moduleHandle; }

extern "C" LRM_EXPORT void probeSetFactoryMode(int mode) { factoryMode = mode; }
