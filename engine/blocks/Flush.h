// The flush rule of the recursive paths: a float32 whose exponent bits are all zero (a zero
// or a subnormal) becomes +0.0, so silence never falls into slow subnormal arithmetic.
#pragma once

#include <bit>
#include <cfloat>
#include <cstdint>

// An input filter left without input rings on: in float32 a second-order filter whose poles
// sit close to 1 (a high-pass of a few tens of hertz at high sample rates) turns each flush near
// a zero crossing into a new tiny impulse, and circles around 1e-35 for ever instead of
// decaying, so the reverb's tail never ends. Once its input has been zero for its whole
// memory and its last two outputs are under this level (about -600 dB), the newer of them not
// yet zero, it has fallen quiet and its output memory is cleared (step::biquadFallsQuiet).
constexpr float filterQuietLevel = 0x1p-100f;

// The gate's float64 envelopes sink into subnormals in silence and, each step rounding back
// onto itself, stay there, where every step is slow arithmetic. Under the smallest normal
// double they become +0.0: no threshold a record can hold tells such a level from silence.
// [any; no lock]
inline double flushedEnvelope(double v) { return v < DBL_MIN ? 0.0 : v; }

// [any; no lock] Branch-free: keeps the bits unless the exponent field is zero.
inline float flushed(float v) {
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    const uint32_t keep = 0u - static_cast<uint32_t>((bits & 0x7f800000u) != 0u);
    return std::bit_cast<float>(bits & keep);
}
