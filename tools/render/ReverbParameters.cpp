#include "tools/render/ReverbParameters.h"

#include "engine/ParameterTable.h"
#include "host/PluginDescriptor.h"
#include "hostkit/HostedEffect.h"
#include "tools/render/ParameterValue.h"
#include "tools/support/NumberText.h"
#include "tools/support/ToolError.h"
#include "tools/support/LowerCase.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr char ownEffectName[] = "Lirandomere";
constexpr int mostDecimals = 12;
// How far from the inverse mapping the search for a normalized value storing a field looks.
constexpr int exactSearchSteps = 256;
constexpr size_t recordImageBytes =
    288;  // beyond these a value is written as @ and its normalized value
// How far from 100 the two rounded parts of a Wet/Dry pair may add up.
constexpr double pairRounding = 1.0;
// Typed values this close to a range end (relative to the range) count as the end.
constexpr double rangeTolerance = 1e-6;

// The factor from a unit the user typed to the parameter's display unit; 0 when the unit is
// of another kind. No unit means the display unit itself.
double factorTo(const std::string& displayUnit, const std::string& typed) {
    const std::string t = lower(typed);
    if (t.empty() || t == lower(displayUnit)) return 1.0;
    if (displayUnit == "ms" && t == "s") return 1000.0;
    if (displayUnit == "s" && t == "ms") return 0.001;
    if (displayUnit == "Hz" && t == "khz") return 1000.0;
    return 0.0;
}

std::string otherUnitsOf(const std::string& displayUnit) {
    if (displayUnit == "ms") return "ms or s";
    if (displayUnit == "s") return "s or ms";
    if (displayUnit == "Hz") return "Hz or kHz";
    return displayUnit.empty() ? "no unit" : displayUnit;
}

// The lowest and highest panel number the normalized range 0..1 reaches (Sensitivity reaches
// below its nominal 1 ms just above 0), and the normalized values that reach them.
struct DisplayRange {
    double lowest = INFINITY, highest = -INFINITY;
    float lowestAt = 0.0f, highestAt = 1.0f;
};

DisplayRange displayRange(const ParameterInfo& p) {
    DisplayRange r;
    for (float x : {0.0f, std::nextafter(0.0f, 1.0f), 1.0f}) {
        const double v = p.display(p.fromNormalized(x));
        if (v < r.lowest) r.lowest = v, r.lowestAt = x;
        if (v > r.highest) r.highest = v, r.highestAt = x;
    }
    return r;
}

// The plug-in's own text and unit at normalized x, as the panel shows it.
std::string shownAt(const ParameterInfo& p, float x) {
    const float field = p.fromNormalized(x);
    char text[parameterTextCapacity] = {};
    p.text(field, text);
    const char* unit = p.unit(field);
    return unit != nullptr ? std::string(text) + " " + unit : std::string(text);
}

// The number the text at normalized x shows, in the display unit (Threshold's top, -6.0206 dB,
// shows -6); NaN where the text is no plain number.
double shownNumberAt(const ParameterInfo& p, float x) {
    const float field = p.fromNormalized(x);
    char text[parameterTextCapacity] = {};
    p.text(field, text);
    const char* unit = p.unit(field);
    const double factor = factorTo(p.displayUnit, unit != nullptr ? unit : "");
    double number = 0.0;
    std::string rest;
    if (factor == 0.0 || !splitDecimal(text, number, rest) || !rest.empty()) return NAN;
    return number * factor;
}

bool between(double v, double a, double b) { return v >= std::fmin(a, b) && v <= std::fmax(a, b); }

double gateNumber(const std::string& value) {
    const std::string v = lower(value);
    if (v == "on" || v == "1") return 1.0;
    if (v == "off" || v == "0") return 0.0;
    throw usageError("Gate takes on, off, 1 or 0, not '" + value + "'");
}

// Wet/Dry's "70-30": the wet share, once the two parts add up to 100.
bool wetShareOfPair(const std::string& value, double& wet) {
    const size_t dash = value.find('-', 1);
    if (dash == std::string::npos) return false;
    double dry = 0.0;
    std::string unit;
    std::string wetUnit;
    if (!splitDecimal(value.substr(0, dash), wet, wetUnit) || !wetUnit.empty() ||
        !splitDecimal(value.substr(dash + 1), dry, unit) || (!unit.empty() && unit != "%"))
        return false;
    // Each part is rounded on its own, so a shown pair adds up to 99, 100 or 101 ("63-38" is
    // 62.5 % wet); the wet share is then the middle of what the two parts say.
    const double sum = wet + dry;
    if (sum < 100.0 - pairRounding || sum > 100.0 + pairRounding)
        throw usageError("Wet/Dry=" + value + ": the wet and the dry part must add up to 100");
    wet = 0.5 * (wet + (100.0 - dry));
    return true;
}

}  // namespace

bool isOwnReverb(HostedEffect& host) {
    const PluginDescriptor* d = host.descriptor();
    if (d == nullptr || d->effectId != codeReverb || d->parameterCount != parameterCountTotal ||
        host.effectName() != ownEffectName)
        return false;
    for (int i = 0; i < parameterCountTotal; ++i)
        if (host.parameterName(i) != parameterTable[i].name) return false;
    return true;
}

float ownNormalizedFor(int index, const std::string& value) {
    const ParameterInfo& p = parameterTable[index];
    const std::string setting = std::string(p.name) + "=" + value;
    if (p.toggled) return normalizedNearestTo(p, gateNumber(value));
    double number = 0.0;
    std::string unit;
    if (index == paramWetDry && wetShareOfPair(value, number)) {
        unit.clear();
    } else if (!splitDecimal(value, number, unit)) {
        throw usageError("the value of " + std::string(p.name) + " must be a number" +
                         (index == paramWetDry ? " or a pair such as 70-30" : "") + ", not '" +
                         value + "'");
    }
    const double factor = factorTo(p.displayUnit, unit);
    if (factor == 0.0)
        throw usageError("the value of " + std::string(p.name) + " is in " +
                         otherUnitsOf(p.displayUnit) + ", not " + unit);
    const double wanted = number * factor;
    const DisplayRange range = displayRange(p);
    const double slack = rangeTolerance * (std::fabs(range.lowest) + std::fabs(range.highest));
    if (!(wanted >= range.lowest - slack && wanted <= range.highest + slack)) {
        // An end typed as its text shows it (and as the range below names it) is that end.
        if (between(wanted, range.highest, shownNumberAt(p, range.highestAt)))
            return range.highestAt;
        if (between(wanted, range.lowest, shownNumberAt(p, range.lowestAt))) return range.lowestAt;
        throw usageError(setting + " is outside its range, " + shownAt(p, range.lowestAt) + " to " +
                         shownAt(p, range.highestAt));
    }
    return std::clamp(normalizedNearestTo(p, wanted), 0.0f, 1.0f);
}

bool ownFields(HostedEffect& host, float fields[]) {
    const std::vector<uint8_t> image = host.saveChunk(true);
    if (image.size() != recordImageBytes) return false;
    for (int i = 0; i < parameterCountTotal; ++i)
        std::memcpy(&fields[i], image.data() + parameterTable[i].field, sizeof(float));
    return true;
}

std::string ownSettingForField(int index, float field) {
    const ParameterInfo& p = parameterTable[index];
    auto stores = [&](float x) {
        return std::bit_cast<uint32_t>(p.fromNormalized(x)) == std::bit_cast<uint32_t>(field);
    };
    const double v = p.display(field);
    if (p.toggled) {
        if (stores(1.0f)) return "on";
        if (stores(0.0f)) return "off";
    } else if (std::isfinite(v)) {
        for (int decimals = 0; decimals <= mostDecimals; ++decimals) {
            const std::string text = fixedText(v, decimals) + p.displayUnit;
            try {
                if (stores(ownNormalizedFor(index, text))) return text;
            } catch (const ToolError&) {
                // A rounding of the value can fall outside the range; more digits come back in.
            }
        }
    }
    // The normalized value that stores the field, near the mapping's inverse.
    float up = p.toNormalized(field);
    float down = up;
    for (int step = 0; step < exactSearchSteps && std::isfinite(up); ++step) {
        for (float x : {up, down})
            if (x >= 0.0f && x <= 1.0f && stores(x))
                return normalizedMark + significantText(x + 0.0f, 9);
        up = std::nextafter(up, INFINITY);
        down = std::nextafter(down, -INFINITY);
    }
    return {};
}
