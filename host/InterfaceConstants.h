// Numbers of the host interface that the base layers answer or start from.
#pragma once

#include <cstdint>

constexpr float defaultSampleRate = 44100.0f;
constexpr int32_t defaultBlockFrames = 1024;
constexpr int32_t defaultInputCount = 1;
constexpr int32_t defaultOutputCount = 2;
constexpr int32_t defaultEffectVersion = 1;
constexpr float defaultScaleFactor = 1.0f;
constexpr int32_t extendedInterfaceVersion = 2200;
// The level query answers the level in units of the largest 16-bit sample.
constexpr double levelAnswerScale = 32767.0;
// The category query answers this while flagBit8 is set.
constexpr int32_t flagBit8Category = 2;

// Formatted values are 8 characters wide.
constexpr int formattedWidth = 8;
constexpr int32_t integerTooLarge = 100000000;
constexpr double numberTooLargePositive = 99999999.0;
constexpr double numberTooLargeNegative = 9999999.0;
inline constexpr char textHuge[] = " Huge!  ";
inline constexpr char textMinusInfinity[] = "  -oo   ";
