/*
 * Converts twelve effect parameters between a normalized position, nominally 0 to 1, the physical
 * values held in a ProgramRecord, and display text. storeParameter maps a position to its field,
 * loadParameter applies the inverse mapping, and writeParameterText formats the stored field, not
 * the position. Gate settings are written to all of a record's gates but read back from the first
 * one. Texts carry no unit; parameterUnitOf supplies it separately and repeats the formatters'
 * range tests, so those tests have to change together.
 */
#include "engine/Parameters.h"

#include <cmath>
#include <cstdio>

namespace {

// Indexed directly by parameterNameOf, so the order must follow the param constants used in the
// switches below. An entry left out at the end would become a null pointer.
const char* const parameterNames[parameterCountTotal] = {
    "Pre-Delay", "HPF",         "LPF",       "Room Size", "Decay",      "Damping",
    "Gate",      "Sensitivity", "Threshold", "Fade-out",  "Stereo mix", "Wet/Dry",
};

// The caller's buffer must hold at least parameterTextCapacity characters, here and in the other
// text functions; snprintf cuts longer output and still terminates it.
void integerText(int32_t n, char* text) {
    std::snprintf(text, parameterTextCapacity, "%d", static_cast<int>(n));
}

// Power mapping between two float32 range limits, the base taken in double precision.
float powerMapping(float low, float high, float x) {
    // Equal steps of x multiply the result by equal factors: with limits 20 and 2000, x = 0.5
    // gives 20 * 100^0.5 = 200. The low limit must not be zero, and both limits need the same
    // sign.
    const double base = static_cast<double>(high) / static_cast<double>(low);
    return static_cast<float>(static_cast<double>(low) * std::pow(base, static_cast<double>(x)));
}

// Solves powerMapping for x: with limits 20 and 2000, v = 200 gives log(10) / log(100) = 0.5. It
// needs a positive v for positive limits, and limits that differ, or the divisor is log(1) = 0.
float powerInverse(float low, float high, float v) {
    const double base = static_cast<double>(high) / static_cast<double>(low);
    return static_cast<float>(std::log(static_cast<double>(v) / static_cast<double>(low)) /
                              std::log(base));
}

int32_t roundedHz(float hz) { return roundHalfAway(hz); }

}  // namespace

// Rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3. NaN and out-of-range values
// are handled first because converting them to int32_t would be undefined behaviour.
int32_t roundHalfAway(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v >= 0.0 ? std::floor(v + 0.5) : std::ceil(v - 0.5));
}

// ---- normalized to field ----

float preDelayFromNormalized(float x) { return preDelayRangeMs * x; }

float highPassFromNormalized(float x) { return powerMapping(highPassLowHz, highPassHighHz, x); }

float lowPassFromNormalized(float x) { return powerMapping(lowPassLowHz, lowPassHighHz, x); }

float roomSizeFromNormalized(float x) { return roomSizeSpan * x + roomSizeMinimum; }

// At x = 0 the shape is 1 and the result is (a + b) - a = decayBottom. At x = 1, with a positive
// decayCurve, the shape is 0 and the result is (a + b) - b = decayTop. An x above 1 makes the base
// of the first power negative, which yields NaN for a fractional exponent.
float decayFromNormalized(float x) {
    const double a = decayTop;
    const double b = decayBottom;
    const double shape = std::pow(1.0 - static_cast<double>(x), decayCurve);
    return static_cast<float>((a + b) - b * std::pow(a / b, shape));
}

float dampingFromNormalized(float x) { return dampingRange * x; }

float sensitivityFromNormalized(float x) {
    // Only an exact zero is replaced. Reading such a field back therefore gives about
    // sensitivityAtZero rather than 0.
    return sensitivityRangeMs * (x == 0.0f ? sensitivityAtZero : x);
}

float openThresholdFromNormalized(float x) {
    return static_cast<float>(thresholdBottom *
                              std::pow(thresholdTop / thresholdBottom, static_cast<double>(x)));
}

// The close threshold is derived from the open one and is not read back, so loadParameter needs
// only openThreshold.
float closeThresholdFromOpen(float open) { return closeThresholdShare * open; }

float fadeOutFromNormalized(float x) { return fadeOutRangeMs * x; }

// ---- field to normalized ----

float normalizedFromPreDelay(float ms) { return ms / preDelayRangeMs; }

float normalizedFromHighPass(float hz) { return powerInverse(highPassLowHz, highPassHighHz, hz); }

float normalizedFromLowPass(float hz) { return powerInverse(lowPassLowHz, lowPassHighHz, hz); }

// Multiplies by a stored reciprocal, so roomSizeInverseSpan must stay equal to 1 / roomSizeSpan
// for the round trip to hold.
float normalizedFromRoomSize(float size) { return (size - roomSizeMinimum) * roomSizeInverseSpan; }

float normalizedFromDecay(float decay) {
    const double a = decayTop;
    const double b = decayBottom;
    // Undoes decayFromNormalized from the outside in: (a + b - decay) / b is (a / b)^shape, so the
    // logarithm quotient recovers the shape. decayCurveInverse must then be the reciprocal of
    // decayCurve.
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

double decaySecondsOf(float decay) {
    // Treats decay as a gain per step: 20 * log10(decay) is the change in decibels, and -60
    // divided by it counts the steps to fall by 60 dB. A decay of 0.5 loses about 6.02 dB a step,
    // so about 9.97 steps, scaled by decaySecondsFactor. The gain must lie strictly between 0 and
    // 1 for a finite positive time.
    return -60.0 / (20.0 * std::log10(static_cast<double>(decay))) * decaySecondsFactor;
}

// ---- texts ----

void preDelayText(float ms, char* text) { integerText(roundHalfAway(ms), text); }

void filterText(float hz, char* text) {
    // The range test uses the rounded value, as parameterUnitOf does, so the number and its unit
    // switch at the same frequency.
    const int32_t n = roundedHz(hz);
    if (n < kiloFrom) {
        integerText(n, text);
    } else {
        const float khz = static_cast<float>(n) * kiloFactor;
        std::snprintf(text, parameterTextCapacity, "%.1f", static_cast<double>(khz));
    }
}

void roomSizeText(float size, char* text) { integerText(roundHalfAway(10.0f * size), text); }

void decayText(float decay, char* text) {
    const double seconds = decaySecondsOf(decay);
    // Tests the unrounded time, matching parameterUnitOf: 1.5 seconds prints as "1.50", while 0.25
    // prints as "250" for milliseconds.
    if (seconds >= 1.0) {
        std::snprintf(text, parameterTextCapacity, "%.2f", seconds);
    } else {
        integerText(roundHalfAway(1000.0 * seconds), text);
    }
}

void dampingText(float damping, char* text) {
    // Shows the share of dampingRange rather than the stored value, so a field at half the range
    // reads 50.
    integerText(roundHalfAway(100.0f * normalizedFromDamping(damping)), text);
}

void gateText(float gateOn, char* text) {
    std::snprintf(text, parameterTextCapacity, "%s", gateOn >= tuning::gateOnLevel ? "ON" : "OFF");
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

void stereoMixText(float mix, char* text) { integerText(roundHalfAway(100.0f * mix), text); }

// The dry share comes first: a wetDry of 0.25 prints as "75-25".
void wetDryText(float wetDry, char* text) {
    std::snprintf(text, parameterTextCapacity, "%d-%d",
                  static_cast<int>(roundHalfAway(100.0f * (1.0f - wetDry))),
                  static_cast<int>(roundHalfAway(100.0f * wetDry)));
}

// The three values matter only for the filters and decay, whose units depend on size. Callers must
// accept a null result; the other results are string literals and must not be freed.
const char* parameterUnitOf(int32_t index, float highPassHz, float lowPassHz, float decay) {
    switch (index) {
    case paramPreDelay: return "ms";
    case paramHighPass: return roundedHz(highPassHz) < kiloFrom ? "Hz" : "kHz";
    case paramLowPass: return roundedHz(lowPassHz) < kiloFrom ? "Hz" : "kHz";
    case paramDecay: return decaySecondsOf(decay) >= 1.0 ? "s" : "ms";
    case paramDamping: return "%";
    case paramSensitivity: return "ms";
    case paramThreshold: return "dB";
    case paramFadeOut: return "ms";
    case paramStereoMix: return "%";
    case paramWetDry: return "%";
    default: return nullptr;  // Room Size, Gate and unknown indices have no unit
    }
}

const char* parameterNameOf(int32_t index) {
    if (index < 0 || index >= parameterCountTotal) return nullptr;
    return parameterNames[index];
}

// ---- the twelve parameters over a whole record ----

namespace {

// The member pointer selects which field to set, and writing it to every gate keeps the channels
// equal, which lets the readers use gates[0] alone.
void storeGates(ProgramRecord& record, float ChannelGate::*field, float v) {
    for (ChannelGate& gate : record.gates) gate.*field = v;
}

}  // namespace

// x is not clamped here, so callers keep it in range. An unknown index leaves the record
// unchanged.
void storeParameter(ProgramRecord& record, int32_t index, float x) {
    switch (index) {
    case paramPreDelay: record.preDelayMs = preDelayFromNormalized(x); break;
    case paramHighPass: record.highPassHz = highPassFromNormalized(x); break;
    case paramLowPass: record.lowPassHz = lowPassFromNormalized(x); break;
    case paramRoomSize: record.roomSize = roomSizeFromNormalized(x); break;
    case paramDecay: record.decay = decayFromNormalized(x); break;
    case paramDamping: record.damping = dampingFromNormalized(x); break;
    case paramGate: storeGates(record, &ChannelGate::gateOn, x); break;
    case paramSensitivity:
        storeGates(record, &ChannelGate::sensitivityMs, sensitivityFromNormalized(x));
        break;
    case paramThreshold: {
        // Both thresholds come from the same open value, so their ratio stays at
        // closeThresholdShare whenever this parameter is set.
        const float open = openThresholdFromNormalized(x);
        storeGates(record, &ChannelGate::openThreshold, open);
        storeGates(record, &ChannelGate::closeThreshold, closeThresholdFromOpen(open));
        break;
    }
    case paramFadeOut: storeGates(record, &ChannelGate::fadeOutMs, fadeOutFromNormalized(x)); break;
    case paramStereoMix: record.stereoMix = x; break;
    case paramWetDry: record.wetDry = x; break;
    default: break;
    }
}

// Positions are recomputed from the fields, so a stored x may come back with a small
// floating-point difference; stereo mix, wet/dry and gate are kept as given and return exactly.
float loadParameter(const ProgramRecord& record, int32_t index) {
    const ChannelGate& gate = record.gates[0];
    switch (index) {
    case paramPreDelay: return normalizedFromPreDelay(record.preDelayMs);
    case paramHighPass: return normalizedFromHighPass(record.highPassHz);
    case paramLowPass: return normalizedFromLowPass(record.lowPassHz);
    case paramRoomSize: return normalizedFromRoomSize(record.roomSize);
    case paramDecay: return normalizedFromDecay(record.decay);
    case paramDamping: return normalizedFromDamping(record.damping);
    case paramSensitivity: return normalizedFromSensitivity(gate.sensitivityMs);
    case paramThreshold: return normalizedFromOpenThreshold(gate.openThreshold);
    case paramFadeOut: return normalizedFromFadeOut(gate.fadeOutMs);
    case paramStereoMix: return record.stereoMix;
    case paramWetDry: return record.wetDry;
    default: return gate.gateOn;  // the Gate itself, and any unknown index
    }
}

// An unknown index writes nothing, so the buffer keeps its earlier content.
void writeParameterText(const ProgramRecord& record, int32_t index, char* text) {
    const ChannelGate& gate = record.gates[0];
    switch (index) {
    case paramPreDelay: preDelayText(record.preDelayMs, text); break;
    case paramHighPass: filterText(record.highPassHz, text); break;
    case paramLowPass: filterText(record.lowPassHz, text); break;
    case paramRoomSize: roomSizeText(record.roomSize, text); break;
    case paramDecay: decayText(record.decay, text); break;
    case paramDamping: dampingText(record.damping, text); break;
    case paramGate: gateText(gate.gateOn, text); break;
    case paramSensitivity: sensitivityText(gate.sensitivityMs, text); break;
    case paramThreshold: thresholdText(gate.openThreshold, text); break;
    case paramFadeOut: fadeOutText(gate.fadeOutMs, text); break;
    case paramStereoMix: stereoMixText(record.stereoMix, text); break;
    case paramWetDry: wetDryText(record.wetDry, text); break;
    default: break;
    }
}

double decaySeconds(const ProgramRecord& record) { return decaySecondsOf(record.decay); }
