// The twelve parameters in one table: name, where the value sits in the program record, the
// mappings between the host's normalized value and the field, the value text and unit, and the
// value as the panel's number. The effect's store, load and texts, the LV2 ports, the editor's
// groups and the host program all read this table; nothing else says which field, mapping or
// text belongs to a parameter.
//
// The header sees numbers only (no record, no processing), so a host that knows nothing of the
// engine can hold values to the plug-in's own mappings. Every cell is a pure function of its
// arguments: any thread, no lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/ParameterConstants.h"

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

// The parameter's group on the panel: the pre-delay and the two filters before the tank, the
// tank's three, the gate's four, and the two mixes.
enum class ParameterGroup { filters, reverb, gate, mix };

// Offsets in the 288-byte record image (the program chunk). A gate field is given in the first
// gate block; the second block holds the same field gateBlockBytes further on.
namespace recordImage {
constexpr uint16_t decay = 36;
constexpr uint16_t damping = 40;
constexpr uint16_t wetDry = 44;
constexpr uint16_t highPassHz = 48;
constexpr uint16_t lowPassHz = 52;
constexpr uint16_t preDelayMs = 56;
constexpr uint16_t roomSize = 60;
constexpr uint16_t stereoMix = 64;
constexpr uint16_t firstGate = 72;
constexpr uint16_t gateBlockBytes = 88;
constexpr uint16_t gateOn = firstGate + 64;
constexpr uint16_t fadeOutMs = firstGate + 68;
constexpr uint16_t sensitivityMs = firstGate + 72;
constexpr uint16_t closeThreshold = firstGate + 76;
constexpr uint16_t openThreshold = firstGate + 80;
}  // namespace recordImage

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
float sameValue(float x);  // Gate, Stereo mix and Wet/Dry store x as it is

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

// Seconds for a 60 dB fall at this comb feedback, counting one comb trip as combTripSamples
// at referenceSampleRate whatever the room size and rate: the nominal decay the panel shows.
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

// Units of the texts; null where the text has none.
const char* millisecondsUnit(float field);
const char* filterUnit(float hz);  // follows the text: Hz below 1000, else kHz
const char* decayUnit(float decay);
const char* percentUnit(float field);
const char* decibelUnit(float field);
const char* noUnit(float field);

// The value as the panel's number, in the parameter's display unit (the first number of the
// text, before its rounding), and back to the field. Gate shows 1 for on and 0 for off and
// takes any number above 0 as on.
double sameShown(float field);
double roomSizeShown(float size);
double decayShown(float decay);
double dampingShown(float damping);
double gateShown(float gateOn);
double thresholdShown(float open);
double percentShown(float share);
double wetShareShown(float wetDry);
float sameFromShown(double shown);
float roomSizeFromShown(double number);
float decayFromShown(double seconds);
float dampingFromShown(double percent);
float gateFromShown(double onOff);
float thresholdFromShown(double decibels);
float percentFromShown(double percent);
float wetDryFromWetShare(double percent);

struct ParameterInfo {
    const char* name;
    ParameterGroup group;
    bool toggled;  // two states: off below gateOnLevel, on from it
    // The field in the record image; the gate's parameters write both gate blocks.
    uint16_t field;
    bool bothGates;
    // A second field that follows the first one (Threshold's closing level), or 0.
    uint16_t follower;
    float (*followerOf)(float field);
    float (*fromNormalized)(float x);
    float (*toNormalized)(float field);
    void (*text)(float field, char* text);
    const char* (*unit)(float field);
    // The panel's number and its unit (base units: ms, Hz, s, %, dB; Room Size the box's
    // number 1..30; Wet/Dry the wet share in percent; Gate 1 or 0).
    const char* displayUnit;
    double (*display)(float field);
    float (*fromDisplay)(double shown);
};

inline constexpr ParameterInfo parameterTable[parameterCountTotal] = {
    {"Pre-Delay", ParameterGroup::filters, false, recordImage::preDelayMs, false, 0, nullptr,
     preDelayFromNormalized, normalizedFromPreDelay, preDelayText, millisecondsUnit, "ms",
     sameShown, sameFromShown},
    {"HPF", ParameterGroup::filters, false, recordImage::highPassHz, false, 0, nullptr,
     highPassFromNormalized, normalizedFromHighPass, filterText, filterUnit, "Hz", sameShown,
     sameFromShown},
    {"LPF", ParameterGroup::filters, false, recordImage::lowPassHz, false, 0, nullptr,
     lowPassFromNormalized, normalizedFromLowPass, filterText, filterUnit, "Hz", sameShown,
     sameFromShown},
    {"Room Size", ParameterGroup::reverb, false, recordImage::roomSize, false, 0, nullptr,
     roomSizeFromNormalized, normalizedFromRoomSize, roomSizeText, noUnit, "", roomSizeShown,
     roomSizeFromShown},
    {"Decay", ParameterGroup::reverb, false, recordImage::decay, false, 0, nullptr,
     decayFromNormalized, normalizedFromDecay, decayText, decayUnit, "s", decayShown,
     decayFromShown},
    {"Damping", ParameterGroup::reverb, false, recordImage::damping, false, 0, nullptr,
     dampingFromNormalized, normalizedFromDamping, dampingText, percentUnit, "%", dampingShown,
     dampingFromShown},
    {"Gate", ParameterGroup::gate, true, recordImage::gateOn, true, 0, nullptr, sameValue,
     sameValue, gateText, noUnit, "", gateShown, gateFromShown},
    {"Sensitivity", ParameterGroup::gate, false, recordImage::sensitivityMs, true, 0, nullptr,
     sensitivityFromNormalized, normalizedFromSensitivity, sensitivityText, millisecondsUnit, "ms",
     sameShown, sameFromShown},
    {"Threshold", ParameterGroup::gate, false, recordImage::openThreshold, true,
     recordImage::closeThreshold, closeThresholdFromOpen, openThresholdFromNormalized,
     normalizedFromOpenThreshold, thresholdText, decibelUnit, "dB", thresholdShown,
     thresholdFromShown},
    {"Fade-out", ParameterGroup::gate, false, recordImage::fadeOutMs, true, 0, nullptr,
     fadeOutFromNormalized, normalizedFromFadeOut, fadeOutText, millisecondsUnit, "ms", sameShown,
     sameFromShown},
    {"Stereo mix", ParameterGroup::mix, false, recordImage::stereoMix, false, 0, nullptr, sameValue,
     sameValue, stereoMixText, percentUnit, "%", percentShown, percentFromShown},
    {"Wet/Dry", ParameterGroup::mix, false, recordImage::wetDry, false, 0, nullptr, sameValue,
     sameValue, wetDryText, percentUnit, "%", wetShareShown, wetDryFromWetShare},
};

// The row of a parameter, or null for an index outside 0..11.
constexpr const ParameterInfo* parameterInfo(int32_t index) {
    return index >= 0 && index < parameterCountTotal ? &parameterTable[index] : nullptr;
}

// The normalized value whose field shows nearest to shown (in the parameter's display unit)
// among the float32 values near the mappings' own inverse: what a host sets for a value typed
// in units. A toggle answers 1 for any number above 0, else 0.
float normalizedNearestTo(const ParameterInfo& parameter, double shown);
