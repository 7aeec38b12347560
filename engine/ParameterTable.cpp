/*
 * Computes the parameters' arithmetic: the host's normalized value to the stored field and back,
 * the field to its text and unit, and the field to the panel's number and back. The functions
 * share no state and are reached mostly as pointers in parameterTable, so a row's functions have
 * to agree with each other. A typed number takes the longest path, in normalizedNearestTo: back to
 * a field, back to a normalized value, then forward again for neighbouring floats to see which
 * shows closest. The mappings don't clamp, so out-of-range input can yield infinity or NaN.
 */
#include "engine/ParameterTable.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace {

// Shown percent values are 100 times a share; Damping's 100 % is the field's 0.8.
constexpr double perPercent = 0.01;
constexpr double decibelsPerDecade = 20.0;
// decaySeconds = -60 / (20 log10 d) * factor, so log10 d = -3 * factor / seconds.
constexpr double decayExponent = -3.0 * decaySecondsFactor;
// How far from the inverse mappings' answer the search for the nearest value looks, in float
// steps either way: their double-to-float roundings stay well inside it.
constexpr int nearestSearchSteps = 64;

// The buffer must hold parameterTextCapacity bytes, since that is the bound given to snprintf, not
// the caller's real size.
void integerText(int32_t n, char* text) {
    std::snprintf(text, parameterTextCapacity, "%d", static_cast<int>(n));
}

// Power mapping between two float32 range limits, the base taken in double precision.
float powerMapping(float low, float high, float x) {
    // Equal steps of x multiply the result by equal factors, so the middle is the geometric mean:
    // 20 to 10000 Hz at x = 0.5 gives 20 * sqrt(500), about 447 Hz.
    const double base = static_cast<double>(high) / static_cast<double>(low);
    return static_cast<float>(static_cast<double>(low) * std::pow(base, static_cast<double>(x)));
}

// A value of 0 gives minus infinity and a negative one NaN.
float powerInverse(float low, float high, float v) {
    const double base = static_cast<double>(high) / static_cast<double>(low);
    return static_cast<float>(std::log(static_cast<double>(v) / static_cast<double>(low)) /
                              std::log(base));
}

int32_t roundedHz(float hz) { return roundHalfAway(hz); }

}  // namespace

int32_t roundHalfAway(double v) {
    if (std::isnan(v)) return 0;
    // Both limits are tested before the cast, because converting a double outside the int32 range
    // is undefined.
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v >= 0.0 ? std::floor(v + 0.5) : std::ceil(v - 0.5));
}

// ---- normalized to field ----

float preDelayFromNormalized(float x) { return preDelayRangeMs * x; }

float highPassFromNormalized(float x) { return powerMapping(highPassLowHz, highPassHighHz, x); }

float lowPassFromNormalized(float x) { return powerMapping(lowPassLowHz, lowPassHighHz, x); }

float roomSizeFromNormalized(float x) { return roomSizeSpan * x + roomSizeMinimum; }

// The curve runs from b at x = 0 (shape 1, so a + b - a) to a at x = 1 (shape 0, so a + b - b).
// Above 1 the base of the first power is negative and the result is NaN.
float decayFromNormalized(float x) {
    const double a = decayTop;
    const double b = decayBottom;
    const double shape = std::pow(1.0 - static_cast<double>(x), decayCurve);
    return static_cast<float>((a + b) - b * std::pow(a / b, shape));
}

float dampingFromNormalized(float x) { return dampingRange * x; }

// Only exact zero is replaced: x = 0 gives 1 ms, while x = 0.001 gives 0.1 ms. The inverse
// therefore returns 0.01 for 1 ms, not 0.
float sensitivityFromNormalized(float x) {
    return sensitivityRangeMs * (x == 0.0f ? sensitivityAtZero : x);
}

float openThresholdFromNormalized(float x) {
    return static_cast<float>(thresholdBottom *
                              std::pow(thresholdTop / thresholdBottom, static_cast<double>(x)));
}

float closeThresholdFromOpen(float open) { return closeThresholdShare * open; }

float fadeOutFromNormalized(float x) { return fadeOutRangeMs * x; }

float sameValue(float x) { return x; }

// ---- field to normalized ----

float normalizedFromPreDelay(float ms) { return ms / preDelayRangeMs; }

float normalizedFromHighPass(float hz) { return powerInverse(highPassLowHz, highPassHighHz, hz); }

float normalizedFromLowPass(float hz) { return powerInverse(lowPassLowHz, lowPassHighHz, hz); }

float normalizedFromRoomSize(float size) { return (size - roomSizeMinimum) * roomSizeInverseSpan; }

// Solves decayFromNormalized for x. A decay above decayTop makes shape negative or NaN, and the
// result NaN.
float normalizedFromDecay(float decay) {
    const double a = decayTop;
    const double b = decayBottom;
    const double shape = std::log((a + b - static_cast<double>(decay)) / b) / std::log(a / b);
    return static_cast<float>(1.0 - std::pow(shape, decayCurveInverse));
}

float normalizedFromDamping(float damping) { return damping / dampingRange; }

float normalizedFromSensitivity(float ms) { return ms / sensitivityRangeMs; }

float normalizedFromOpenThreshold(float open) {
    return static_cast<float>(std::log(static_cast<double>(open) * (1.0 / thresholdBottom)) /
                              std::log(thresholdTop / thresholdBottom));
}

float normalizedFromFadeOut(float ms) { return ms * fadeOutInverseRange; }

// Feedback 0.5 loses about 6.02 dB per trip, so 60 dB takes 9.97 trips of 1500 / 44100 s, about
// 0.339 s.
double decaySecondsOf(float decay) {
    return -60.0 / (20.0 * std::log10(static_cast<double>(decay))) * decaySecondsFactor;
}

// ---- texts and units ----

void preDelayText(float ms, char* text) { integerText(roundHalfAway(ms), text); }

void filterText(float hz, char* text) {
    // The rounded value picks the format, as in filterUnit, so number and unit switch together:
    // 999.6 Hz rounds to 1000 and shows as 1.0 kHz.
    const int32_t n = roundedHz(hz);
    if (n < kiloFrom) {
        integerText(n, text);
    } else {
        const float khz = static_cast<float>(n) * kiloFactor;
        std::snprintf(text, parameterTextCapacity, "%.1f", static_cast<double>(khz));
    }
}

void roomSizeText(float size, char* text) {
    integerText(roundHalfAway(roomSizeTextScale * size), text);
}

void decayText(float decay, char* text) {
    const double seconds = decaySecondsOf(decay);
    // decayUnit makes the same test on unrounded seconds, and the two must stay alike. 0.9996 s is
    // still below 1 and shows as 1000 ms.
    if (seconds >= 1.0) {
        std::snprintf(text, parameterTextCapacity, "%.2f", seconds);
    } else {
        integerText(roundHalfAway(1000.0 * seconds), text);
    }
}

void dampingText(float damping, char* text) {
    integerText(roundHalfAway(percentScale * normalizedFromDamping(damping)), text);
}

void gateText(float gateOn, char* text) {
    std::snprintf(text, parameterTextCapacity, "%s", gateOn >= gateOnLevel ? "ON" : "OFF");
}

void sensitivityText(float ms, char* text) { integerText(roundHalfAway(ms), text); }

void thresholdText(float open, char* text) {
    const double level = open;
    double decibels;
    if (level == 1.0) {
        decibels = 0.0;
    } else if (level < silenceLevel) {
        decibels = silenceDecibels;
    } else {
        decibels = 20.0 * std::log10(level);
    }
    std::snprintf(text, parameterTextCapacity, "%.0f", decibels);
}

void fadeOutText(float ms, char* text) {
    integerText(roundHalfAway(fadeOutRangeMs * normalizedFromFadeOut(ms)), text);
}

void stereoMixText(float mix, char* text) { integerText(roundHalfAway(percentScale * mix), text); }

// The wet share comes first, so field 0 reads "100-0". Each half is rounded separately and the sum
// can be 101: field 0.125 gives 87.5 and 12.5, shown as "88-13".
void wetDryText(float wetDry, char* text) {
    std::snprintf(text, parameterTextCapacity, "%d-%d",
                  static_cast<int>(roundHalfAway(percentScale * (1.0f - wetDry))),
                  static_cast<int>(roundHalfAway(percentScale * wetDry)));
}

const char* millisecondsUnit(float) { return "ms"; }
const char* filterUnit(float hz) { return roundedHz(hz) < kiloFrom ? "Hz" : "kHz"; }
const char* decayUnit(float decay) { return decaySecondsOf(decay) >= 1.0 ? "s" : "ms"; }
const char* percentUnit(float) { return "%"; }
const char* decibelUnit(float) { return "dB"; }
const char* noUnit(float) { return nullptr; }

// ---- the panel's numbers ----

double sameShown(float field) { return field; }

double roomSizeShown(float size) { return static_cast<double>(size) * roomSizeTextScale; }

double decayShown(float decay) { return decaySecondsOf(decay); }

double dampingShown(float damping) { return normalizedFromDamping(damping) / perPercent; }

double gateShown(float gateOn) { return gateOn >= gateOnLevel ? 1.0 : 0.0; }

// Has no floor like the text's -144 dB: level 0 gives minus infinity.
double thresholdShown(float open) {
    return decibelsPerDecade * std::log10(static_cast<double>(open));
}

double percentShown(float share) { return share / perPercent; }

double wetShareShown(float wetDry) { return (1.0 - static_cast<double>(wetDry)) / perPercent; }

float sameFromShown(double shown) { return static_cast<float>(shown); }

float roomSizeFromShown(double number) {
    return static_cast<float>(number / static_cast<double>(roomSizeTextScale));
}

// Inverse of decaySecondsOf: 1 s gives 10^-0.102, about 0.791. Zero seconds gives feedback 0.
float decayFromShown(double seconds) {
    return static_cast<float>(std::pow(10.0, decayExponent / seconds));
}

float dampingFromShown(double percent) {
    return dampingFromNormalized(static_cast<float>(percent * perPercent));
}

// The limit differs from gateOnLevel: a typed 0.2 means on, though a stored field of 0.2 reads as
// off.
float gateFromShown(double onOff) { return onOff > 0.0 ? 1.0f : 0.0f; }

float thresholdFromShown(double decibels) {
    return static_cast<float>(std::pow(10.0, decibels / decibelsPerDecade));
}

float percentFromShown(double percent) { return static_cast<float>(percent * perPercent); }

float wetDryFromWetShare(double percent) { return static_cast<float>(1.0 - percent * perPercent); }

float normalizedNearestTo(const ParameterInfo& parameter, double shown) {
    if (parameter.toggled) return gateFromShown(shown);
    const float start = parameter.toNormalized(parameter.fromDisplay(shown));
    // Returned as it is, so callers must expect it: a Decay of 20 s needs feedback 0.988, above
    // the 0.98 top, and gives NaN.
    if (!std::isfinite(start)) return start;
    auto distance = [&](float x) {
        return std::fabs(parameter.display(parameter.fromNormalized(x)) - shown);
    };
    float best = start;
    double bestDistance = distance(start);
    float up = start;
    float down = start;
    // All steps are tried without stopping early, since float rounding can leave neighbours
    // equally distant before a closer one.
    for (int step = 0; step < nearestSearchSteps; ++step) {
        up = std::nextafter(up, INFINITY);
        down = std::nextafter(down, -INFINITY);
        for (float x : {up, down}) {
            const double d = distance(x);
            // Strictly less keeps the start on a tie, then the nearer step, and up before down. A
            // NaN distance never wins.
            if (d < bestDistance) best = x, bestDistance = d;
        }
    }
    return best + 0.0f;  // "-0" typed is stored as the zero "0" stores
}
