// What a value box needs to write its text: the effect and the parameter it shows.
#pragma once

#include <cstdint>

class ReverbEffect;

struct ParameterBinding {
    ReverbEffect* effect = nullptr;  // borrowed
    int32_t index = 0;
};
