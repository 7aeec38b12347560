// The one place that decides which effect main creates.
#pragma once

#include "host/EffectBase.h"

// [ui] A new effect bound to the host's callback, or null when it cannot be built.
EffectBase* createEffect(HostCallback hostCallback);
