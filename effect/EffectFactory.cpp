// main creates the reverb.
#include "host/EffectFactory.h"

#include "effect/ReverbEffect.h"

#include <new>

EffectBase* createEffect(HostCallback hostCallback) {
    try {
        return new ReverbEffect(hostCallback);
    } catch (...) {
        return nullptr;  // no exception crosses into the host
    }
}
