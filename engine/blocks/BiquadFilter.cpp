#include "engine/blocks/BiquadFilter.h"

#include <cmath>

#include "engine/EngineTuning.h"

namespace {

// The cutoff the coefficients are computed from. At or above half the rate the formulas
// give a filter whose poles leave the unit circle (or whose cutoff folds back), so such a
// cutoff is taken just below half the rate; a cutoff of zero or below (or NaN) likewise.
double usableCutoff(float frequency, float sampleRate) {
    const double f = frequency;
    const double rate = sampleRate;
    if (!(f > 0.0)) return tuning::lowestCutoffHz;
    if (f >= tuning::nyquistShare * rate) return tuning::highestCutoffShare * rate;
    return f;
}

}  // namespace

void BiquadFilter::setup(float frequency, float sampleRate, bool force) {
    if (!(sampleRate > 0.0f)) return;
    if (!force && frequency == lastFrequency && sampleRate == lastSampleRate) return;

    const double w = tuning::twoPi * usableCutoff(frequency, sampleRate) / sampleRate;
    const double c = std::cos(w);
    const double alpha = tuning::alphaShare * std::sin(w);
    double B0, B1;
    if (kind == FilterKind::LowPass) {
        B0 = (1.0 - c) / 2.0;
        B1 = 1.0 - c;
    } else {
        B0 = (1.0 + c) / 2.0;
        B1 = -(1.0 + c);
    }
    const double A0 = 1.0 + alpha;
    b0 = static_cast<float>(B0 / A0);
    b1 = static_cast<float>(B1 / A0);
    b2 = static_cast<float>(B0 / A0);
    a1 = static_cast<float>(-2.0 * c / A0);
    a2 = static_cast<float>((1.0 - alpha) / A0);
    reset();
    lastFrequency = frequency;
    lastSampleRate = sampleRate;
}
