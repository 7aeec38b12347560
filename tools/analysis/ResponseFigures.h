// What ir measures in a response, per channel: the reverberation times, broadband and in
// the octave bands 125 Hz to 8 kHz, the arrival of the first wet sample and the peak.
#pragma once

#include "tools/analysis/DecayAnalysis.h"

#include <cstdint>
#include <string>
#include <vector>

struct BandFigures {
    double centreHz = 0.0;
    bool measured = false;  // false when the band does not fit below the Nyquist frequency
    DecayFigures decay;
};

struct ChannelFigures {
    DecayFigures decay;
    double firstArrival = -1.0;  // seconds after the excitation began; negative for none
    double peak = 0.0;           // largest magnitude after the direct sound
    double peakTime = 0.0;
    std::vector<BandFigures> bands;
};

struct ResponseFigures {
    int sampleRate = 0;
    int64_t analysisStart = 0;  // frames before it (the direct sound, a burst) are not measured
    bool directLeftOut = false;
    bool burst = false;
    bool empty = false;  // nothing at all after analysisStart
    std::vector<ChannelFigures> channels;
};

// The centres of the octave bands reported.
const std::vector<double>& octaveCentres();

// Measures interleaved from analysisStart on. With directLeftOut the frames before it (the
// dry impulse) are taken out before the band filters; a burst excitation keeps them, and
// reports no first arrival.
ResponseFigures measureResponse(const std::vector<float>& interleaved, int channels, int sampleRate,
                                int64_t analysisStart, bool directLeftOut, bool burst);

// The figures as lines of text, and as one JSON object for scripts.
std::string figuresText(const ResponseFigures& figures);
std::string figuresJson(const ResponseFigures& figures, const std::string& program);
// "left", "right", or "channel N".
std::string channelName(int channel, int channels);
