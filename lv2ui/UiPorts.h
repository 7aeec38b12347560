// The plug-in's port numbers as the UI needs them: parameter i is control port
// uiFirstControlPort + i (the plug-in's own table says the same; the tests hold both equal).
#pragma once

#include <cstdint>

#include "engine/ParameterTable.h"

constexpr uint32_t uiFirstControlPort = 4;
constexpr uint32_t uiControlPortEnd = uiFirstControlPort + parameterCountTotal;

// The port's value (in its own units, the panel's number) for a normalized value.
float portValueOf(int32_t parameter, float normalized);
// The normalized value for a port's value: clamped to the parameter's range, infinities to
// its ends; NaN has none (false).
bool normalizedOfPortValue(int32_t parameter, float portValue, float* normalized);
