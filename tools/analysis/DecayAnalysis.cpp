/*
 * Turns a response into a decay curve in dB and reads reverberation times off it. The curve comes
 * from schroederCurve and goes to decayFigures, which fits one line per range; -1 marks a range
 * that could not be fitted.
 */
#include "tools/analysis/DecayAnalysis.h"

#include <cmath>
#include <limits>

namespace {

constexpr double usableShare = 0.8;

// Seconds per 60 dB of the least-squares line through the curve from top to bottom dB;
// negative when the curve does not reach bottom in its usable part.
double fittedTime(const std::vector<double>& curve, double rate, double top, double bottom) {
    // Of 1000 values, indices 0 to 799 may be used.
    const size_t usable = static_cast<size_t>(static_cast<double>(curve.size()) * usableShare);
    size_t first = 0;
    while (first < usable && curve[first] > top) ++first;
    size_t last = first;
    while (last < usable && curve[last] > bottom) ++last;
    // At least three points are needed for a fit.
    if (last >= usable || last <= first + 1) return -1.0;
    double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (size_t i = first; i <= last; ++i) {
        double x = static_cast<double>(i) / rate, y = curve[i];
        n += 1.0;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    // The slope is in dB per second: -30 gives 2 seconds for 60 dB.
    double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return slope < 0.0 ? -60.0 / slope : -1.0;
}

}  // namespace

std::vector<double> schroederCurve(const std::vector<double>& samples) {
    std::vector<double> curve(samples.size());
    double sum = 0.0;
    // Summing from the end leaves in each place the energy still to come, so the curve never
    // rises.
    for (size_t i = samples.size(); i-- > 0;) {
        sum += samples[i] * samples[i];
        curve[i] = sum;
    }
    const double total = curve.empty() ? 0.0 : curve[0];
    for (double& e : curve)
        e = total > 0.0 && e > 0.0 ? 10.0 * std::log10(e / total)
                                   : -std::numeric_limits<double>::infinity();
    return curve;
}

DecayFigures decayFigures(const std::vector<double>& curve, double rate) {
    DecayFigures f;
    f.edt = fittedTime(curve, rate, 0.0, -10.0);
    f.t20 = fittedTime(curve, rate, -5.0, -25.0);
    f.t30 = fittedTime(curve, rate, -5.0, -35.0);
    return f;
}
