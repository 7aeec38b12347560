// The demo's test signal, made in code: a few percussive hits and a short tone phrase.
#pragma once

#include <vector>

constexpr int demoSampleRate = 44100;
constexpr int demoChannels = 2;

// Interleaved stereo at demoSampleRate; the same samples on every run.
std::vector<float> makeDemoSignal();
