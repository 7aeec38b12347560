// The twelve parameters: their indices, names, the mappings between the host's normalized
// values and the program record's physical fields, and their value texts and units.
// Everything here is a pure function of field values, so it is safe on any thread; the
// caller decides what to lock.
#pragma once

#include "engine/ProgramRecord.h"

#include <cstdint>

enum ParameterIndex : int32_t {
    paramPreDelay = 0,
    paramHighPass = 1,
    paramLowPass = 2,
    paramRoomSize = 3,
    paramDecay = 4,
    paramDamping = 5,
    paramGate = 6,
    paramSensitivity = 7,
    paramThreshold = 8,
    paramFadeOut = 9,
    paramStereoMix = 10,
    paramWetDry = 11,
};

constexpr int32_t parameterCountTotal = 12;

// Constants of the mappings, exactly as the sound and the value texts depend on them.
constexpr float preDelayRangeMs = 100.0f;
constexpr float highPassLowHz = 20.0f;
constexpr float highPassHighHz = 10000.0f;
constexpr float lowPassLowHz = 100.0f;
constexpr float lowPassHighHz = 20000.0f;
constexpr float roomSizeSpan = 2.9f;
constexpr float roomSizeMinimum = 0.1f;
constexpr float roomSizeInverseSpan = 1.0f / 2.9f;  // rounded to float32: 0.3448275625705719
constexpr float decayTop = 0.98f;                   // A: feedback at x = 1
constexpr float decayBottom = 0.0001f;              // B: feedback at x = 0
constexpr double decayCurve = 0.3;
constexpr double decayCurveInverse = 1.0 / 0.3;          // 3.3333333333333335
constexpr double decaySecondsFactor = 1500.0 / 44100.0;  // one comb trip taken as 1500 samples
constexpr float dampingRange = 0.8f;
constexpr float sensitivityRangeMs = 100.0f;
constexpr float sensitivityAtZero = 0.01f;   // x exactly 0 means 1 ms, never 0
constexpr double thresholdBottom = 0.00001;  // -100 dB
constexpr double thresholdTop = 0.5;         // about -6 dB
constexpr float closeThresholdShare = 0.5f;
constexpr float fadeOutRangeMs = 200.0f;
constexpr float fadeOutInverseRange = 0.005f;
constexpr float kiloFactor = 0.001f;
constexpr int32_t kiloFrom = 1000;      // filter texts switch to kHz from here
constexpr double silenceLevel = 1e-30;  // threshold texts show this and below as -144 dB
constexpr double silenceDecibels = -144.0;

// Nearest integer with halves away from zero. Values beyond the int32 range saturate and
// NaN gives 0, so a field that arrived out of range still has a defined text.
int32_t roundHalfAway(double v);

// Field value from normalized x. Values outside 0..1 are mapped by the same formulas.
float preDelayFromNormalized(float x);
float highPassFromNormalized(float x);
float lowPassFromNormalized(float x);
float roomSizeFromNormalized(float x);
float decayFromNormalized(float x);
float dampingFromNormalized(float x);
float sensitivityFromNormalized(float x);
float openThresholdFromNormalized(float x);
float closeThresholdFromOpen(float open);
float fadeOutFromNormalized(float x);

// Normalized x from the field value.
float normalizedFromPreDelay(float ms);
float normalizedFromHighPass(float hz);
float normalizedFromLowPass(float hz);
float normalizedFromRoomSize(float size);
float normalizedFromDecay(float decay);
float normalizedFromDamping(float damping);
float normalizedFromSensitivity(float ms);
float normalizedFromOpenThreshold(float open);
float normalizedFromFadeOut(float ms);

// Seconds for a 60 dB fall at this comb feedback.
double decaySecondsOf(float decay);

// Value texts, written with their terminating zero. The longest for a field in range is a
// Wet/Dry pair ("100-0"); out-of-range fields stay below parameterTextCapacity bytes.
constexpr int parameterTextCapacity = 24;
void preDelayText(float ms, char* text);
void filterText(float hz, char* text);  // HPF and LPF
void roomSizeText(float size, char* text);
void decayText(float decay, char* text);
void dampingText(float damping, char* text);
void gateText(float gateOn, char* text);
void sensitivityText(float ms, char* text);
void thresholdText(float open, char* text);
void fadeOutText(float ms, char* text);
void stereoMixText(float mix, char* text);
void wetDryText(float wetDry, char* text);

// The unit of a parameter from the three fields that choose one, or null where the parameter
// has none (Room Size, Gate, an index outside 0..11).
const char* parameterUnitOf(int32_t index, float highPassHz, float lowPassHz, float decay);

// The fixed name of a parameter, or null for an index outside 0..11.
const char* parameterNameOf(int32_t index);

// ---- the twelve parameters over a whole record ----
// No lock of their own: the effect holds its lock around the record it passes.

// Stores x into the record's fields of parameter index (both gate blocks for the gate's four);
// any other index stores nothing.
void storeParameter(ProgramRecord& record, int32_t index, float x);
// The normalized value of parameter index; any other index answers the Gate value.
float loadParameter(const ProgramRecord& record, int32_t index);
// Writes the value text of parameter index; any other index writes nothing.
void writeParameterText(const ProgramRecord& record, int32_t index, char* text);
// Seconds for a 60 dB fall at the record's decay.
double decaySeconds(const ProgramRecord& record);
