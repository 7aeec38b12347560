// A picture of an impulse response: the waveform, the decay curve in dB with the measured
// figures, and the reverberation time per octave band. PNG, SVG or PDF, by the extension.
#pragma once

#include "tools/analysis/ResponseFigures.h"

#include <string>
#include <vector>

// Throws ToolError (command line) unless path ends in .png, .svg or .pdf (a device or a FIFO
// takes PNG; "-" is refused, standard output carries the figures), then the error writing it
// would meet (a missing folder, say).
void checkPlotPath(const std::string& path);

// [main] Draws interleaved samples and their figures into path; throws ToolError.
void writeImpulsePlot(const std::string& path, const std::vector<float>& interleaved, int channels,
                      int sampleRate, const std::string& title, const ResponseFigures& figures);
