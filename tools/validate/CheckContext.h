// What every check receives: the plug-in, its seeded randomness and how long a run to make.
#pragma once

#include "tools/validate/SeededRandom.h"

#include <string>

struct CheckContext {
    // Each check opens the library itself, so a check that loads it cold really finds it
    // unloaded.
    const std::string& pluginPath;
    SeededRandom& random;
    // Shorter runs with the same coverage of cases, for slow tools such as valgrind.
    bool quick;
};
