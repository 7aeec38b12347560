/*
 * Converts between normalized values and port units, both ways through the parameter's own display
 * mapping.
 */
#include "lv2ui/UiPorts.h"

#include <algorithm>
#include <cmath>

float portValueOf(int32_t parameter, float normalized) {
    const ParameterInfo* p = parameterInfo(parameter);
    if (p == nullptr) return 0.0f;
    return static_cast<float>(p->display(p->fromNormalized(std::clamp(normalized, 0.0f, 1.0f))));
}

bool normalizedOfPortValue(int32_t parameter, float portValue, float* normalized) {
    const ParameterInfo* p = parameterInfo(parameter);
    if (p == nullptr || std::isnan(portValue)) return false;
    // The range's ends in the port's units; a mapping may run either way.
    const double a = p->display(p->fromNormalized(0.0f));
    const double b = p->display(p->fromNormalized(1.0f));
    // With a falling mapping, say a = 10 and b = 0, min and max put the ends in order, so a port
    // value of 12 becomes 10.
    const double shown = std::clamp(static_cast<double>(portValue), std::min(a, b), std::max(a, b));
    const float x = normalizedNearestTo(*p, shown);
    *normalized = std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f);
    return true;
}
