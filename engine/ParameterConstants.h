// Constants of the twelve parameters' mappings, exactly as the sound and the value texts depend
// on them. A header of numbers only: the engine's limits are written with them, and the
// parameter table (which the host program sees as well) is built on them.
#pragma once

#include <cstdint>

constexpr int32_t parameterCountTotal = 12;

constexpr float preDelayRangeMs = 100.0f;
constexpr float highPassLowHz = 20.0f;
constexpr float highPassHighHz = 10000.0f;
constexpr float lowPassLowHz = 100.0f;
constexpr float lowPassHighHz = 20000.0f;
constexpr float roomSizeSpan = 2.9f;
constexpr float roomSizeMinimum = 0.1f;
constexpr float roomSizeMaximum = roomSizeMinimum + roomSizeSpan;
static_assert(roomSizeMaximum == 3.0f);
constexpr float roomSizeInverseSpan = 1.0f / 2.9f;  // rounded to float32: 0.3448275625705719
constexpr float decayTop = 0.98f;                   // A: feedback at x = 1
constexpr float decayBottom = 0.0001f;              // B: feedback at x = 0
constexpr double decayCurve = 0.3;
constexpr double decayCurveInverse = 1.0 / 0.3;  // 3.3333333333333335
constexpr double combTripSamples = 1500.0;       // one comb trip, whatever the room size
constexpr float referenceSampleRate = 44100.0f;  // the rate the delay lengths are written for
constexpr double decaySecondsFactor = combTripSamples / referenceSampleRate;
constexpr float dampingRange = 0.8f;
constexpr float sensitivityRangeMs = 100.0f;
constexpr float sensitivityAtZero = 0.01f;   // x exactly 0 means 1 ms, never 0
constexpr double thresholdBottom = 0.00001;  // -100 dB
constexpr double thresholdTop = 0.5;         // about -6 dB
constexpr float closeThresholdShare = 0.5f;
constexpr float fadeOutRangeMs = 200.0f;
constexpr float fadeOutInverseRange = 0.005f;
constexpr float gateOnLevel = 0.5f;  // gateOn at or above this switches the gate on

// Texts.
constexpr float kiloFactor = 0.001f;
constexpr int32_t kiloFrom = 1000;      // filter texts switch to kHz from here
constexpr double silenceLevel = 1e-30;  // threshold texts show this and below as -144 dB
constexpr double silenceDecibels = -144.0;
constexpr float roomSizeTextScale = 10.0f;  // the panel shows ten times the factor
constexpr float percentScale = 100.0f;
