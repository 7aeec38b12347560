// A picture of an impulse response: the waveform above, the decay curve in dB below.
#pragma once

#include <string>
#include <vector>

// [main thread] Draws interleaved samples into a PNG at path; throws ToolError.
void writeImpulsePlot(const std::string& path, const std::vector<float>& interleaved,
                      int channels, int sampleRate, const std::string& title);
