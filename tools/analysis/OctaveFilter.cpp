#include "tools/analysis/OctaveFilter.h"

#include <cmath>
#include <complex>

namespace {

constexpr int prototypeOrder = 3;
// The upper edge must stay below this share of the Nyquist frequency, where the prewarped
// bilinear transform still keeps the band's shape.
constexpr double highestEdgeShare = 0.9;

}  // namespace

bool OctaveFilter::fits(double centreHz, double sampleRate) {
    return centreHz * std::sqrt(2.0) < highestEdgeShare * sampleRate / 2.0;
}

OctaveFilter::OctaveFilter(double centreHz, double sampleRate) : rate(sampleRate) {
    using C = std::complex<double>;
    const double low = centreHz / std::sqrt(2.0), high = centreHz * std::sqrt(2.0);
    // Prewarped analogue edges, in radians per second.
    const double wl = 2.0 * sampleRate * std::tan(M_PI * low / sampleRate);
    const double wh = 2.0 * sampleRate * std::tan(M_PI * high / sampleRate);
    const double bandwidth = wh - wl, w0squared = wl * wh;
    // Each pole p of the low-pass prototype becomes the two roots of s^2 - p B s + w0^2;
    // the poles in the upper half plane, one of each conjugate pair, make one section each.
    for (int k = 0; k < prototypeOrder; ++k) {
        double angle = M_PI * (2.0 * k + 1.0 + prototypeOrder) / (2.0 * prototypeOrder);
        C p(std::cos(angle), std::sin(angle));
        C disc = std::sqrt(p * p * bandwidth * bandwidth - 4.0 * w0squared);
        for (C s : {(p * bandwidth + disc) / 2.0, (p * bandwidth - disc) / 2.0}) {
            if (s.imag() <= 0.0) continue;
            C z = (2.0 * sampleRate + s) / (2.0 * sampleRate - s);
            // Zeros at z = 1 and z = -1: one pair of the band-pass's zeros at 0 and infinity.
            sections.push_back({1.0, 0.0, -1.0, -2.0 * z.real(), std::norm(z)});
        }
    }
    gain = 1.0 / gainAt(centreHz);
}

double OctaveFilter::gainAt(double hz) const {
    using C = std::complex<double>;
    C z = std::polar(1.0, 2.0 * M_PI * hz / rate);
    C zi = 1.0 / z;
    C h = 1.0;
    for (const Section& s : sections)
        h *= (s.b0 + s.b1 * zi + s.b2 * zi * zi) / (1.0 + s.a1 * zi + s.a2 * zi * zi);
    return std::abs(h) * gain;
}

std::vector<double> OctaveFilter::run(const std::vector<double>& samples) const {
    std::vector<double> out(samples);
    for (const Section& s : sections) {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (double& v : out) {
            double y = s.b0 * v + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = y;
            v = y;
        }
    }
    for (double& v : out) v *= gain;
    return out;
}
