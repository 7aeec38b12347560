// An octave-band filter of the kind room acoustics measures with: a sixth-order band-pass
// (a third-order Butterworth low-pass prototype moved to the band), band edges half an
// octave either side of the centre, made by the bilinear transform with the edges prewarped.
#pragma once

#include <vector>

class OctaveFilter {
public:
    // centreHz must lie below the Nyquist frequency by more than half an octave.
    OctaveFilter(double centreHz, double sampleRate);

    // The filtered copy of samples, from a state of rest.
    std::vector<double> run(const std::vector<double>& samples) const;
    // The gain at a frequency, for checks.
    double gainAt(double hz) const;

    // True when the band's upper edge lies safely below the Nyquist frequency of rate.
    static bool fits(double centreHz, double sampleRate);

private:
    struct Section {
        double b0, b1, b2, a1, a2;
    };
    std::vector<Section> sections;
    double gain = 1.0;
    double rate;
};
