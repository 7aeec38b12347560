// Reverberation times from a response: Schroeder's backward integral of the squared samples,
// and straight lines fitted to it over the usual ranges: early decay time (0 to -10 dB),
// T20 (-5 to -25 dB) and T30 (-5 to -35 dB), each scaled to a 60 dB fall.
#pragma once

#include <vector>

struct DecayFigures {
    double edt = -1.0;  // seconds; negative when the range is not there to fit
    double t20 = -1.0;
    double t30 = -1.0;
    // T30 where the decay allows it, else T20, else negative.
    double rt60() const { return t30 > 0.0 ? t30 : t20; }
};

// The decay curve in dB below the total energy, one value per sample; -inf where nothing is
// left.
std::vector<double> schroederCurve(const std::vector<double>& samples);
// The figures of a curve at sampleRate. A range counts only when its lower end is reached
// within the first 80 % of the curve: near its end, a cut-off response falls away faster
// than it decays.
DecayFigures decayFigures(const std::vector<double>& curveDb, double sampleRate);
