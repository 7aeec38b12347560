// Every number the reverb's sound depends on, in one place, written as the exact values the
// engine must use. Float constants are float32 unless their type says otherwise.
#pragma once

#include <cstdint>

#include "engine/ParameterConstants.h"

namespace tuning {

// Delay lengths in samples at 44100 Hz, channel 0; channel 1 adds the stereo spread.
constexpr int32_t combCount = 8;
constexpr int32_t allpassCount = 4;
constexpr int32_t channelMax = 2;
constexpr int32_t combLengths[combCount] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int32_t allpassLengths[allpassCount] = {556, 441, 341, 225};
constexpr int32_t stereoSpread = 23;

constexpr float referenceRateInverse = 1.0f / referenceSampleRate;  // k: 2.2675736545352265e-05
constexpr float defaultSampleRate = referenceSampleRate;
constexpr float allpassFeedback = 0.5f;
constexpr float inputGain = 0.025f;
constexpr float perMilli = 0.001f;                    // ms to seconds wherever a length is derived
constexpr double perMilliDouble = 0.001;              // the gate's fast-envelope length only
constexpr float longestPreDelayMs = preDelayRangeMs;  // the line holds this plus one sample

// Filters: bypassed at or beyond these cutoffs; Q is 1 (alpha = sin w / 2).
constexpr float highPassOffHz = highPassLowHz;
constexpr float lowPassOffHz = lowPassHighHz;
constexpr double twoPi = 6.283185307179586;
constexpr double alphaShare = 0.5;

// A filter cutoff at or above half the sample rate would make the biquad unstable (or alias
// its cutoff); such a cutoff is computed as this share of the rate instead.
constexpr double nyquistShare = 0.5;
constexpr double highestCutoffShare = 0.49;
constexpr double lowestCutoffHz = 1.0;

constexpr float gateOnLevel = ::gateOnLevel;

// Wet/dry: below the midpoint the wet part is whole and the dry part grows; above it the dry
// part is whole and the wet part shrinks.
constexpr float balanceMidpoint = 0.5f;

// Limits on what the engine uses. A field inside its documented range is used as it is; one
// outside (normalized values beyond 0..1, foreign chunks) or NaN is brought to these bounds,
// so every delay stays between one sample and a bounded length and every loop stays stable.
struct FieldLimit {
    float lowest;
    float highest;
    float ifNaN;
};
// What a NaN field is taken as: no mapping constant says these.
constexpr float decayIfNaN = 0.0001f;
constexpr float dampingIfNaN = 0.0f;
constexpr float wetDryIfNaN = 1.0f;
constexpr float highPassIfNaN = 20.0f;
constexpr float lowPassIfNaN = 20000.0f;
constexpr float preDelayIfNaN = 0.0f;
constexpr float roomSizeIfNaN = 1.0f;
constexpr float stereoMixIfNaN = 0.0f;
constexpr float sensitivityIfNaN = 1.0f;
// Shares run from 0 to 1; Sensitivity's lowest is 0, below the mapping's 1 ms, because
// normalized values just above 0 give less than the nominal 1 ms.
constexpr float shareLowest = 0.0f;
constexpr float shareHighest = 1.0f;
constexpr float sensitivityLowestMs = 0.0f;

constexpr FieldLimit decayLimit{decayBottom, decayTop, decayIfNaN};
constexpr FieldLimit dampingLimit{0.0f, dampingRange, dampingIfNaN};
constexpr FieldLimit wetDryLimit{shareLowest, shareHighest, wetDryIfNaN};
constexpr FieldLimit highPassLimit{highPassLowHz, highPassHighHz, highPassIfNaN};
constexpr FieldLimit lowPassLimit{lowPassLowHz, lowPassHighHz, lowPassIfNaN};
constexpr FieldLimit preDelayLimit{0.0f, preDelayRangeMs, preDelayIfNaN};
constexpr FieldLimit roomSizeLimit{roomSizeMinimum, roomSizeMaximum, roomSizeIfNaN};
constexpr FieldLimit stereoMixLimit{shareLowest, shareHighest, stereoMixIfNaN};
constexpr FieldLimit sensitivityLimit{sensitivityLowestMs, sensitivityRangeMs, sensitivityIfNaN};

// Sample rates: nothing sane is above this; zero, negative or NaN rates are taken as 44100.
constexpr float highestSampleRate = 768000.0f;

// Host blocks are processed in pieces of at most this many frames, through a snapshot of the
// inputs, so that an output may share its buffer with any input.
constexpr int32_t pieceFrames = 1024;

}  // namespace tuning
