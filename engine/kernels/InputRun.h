// A kernel's input for n samples where it may lie in two runs of memory (a ring's end, then
// its start): the first `split` samples from `first` on, the others from `rest` on.
#pragma once

#include <cstdint>

struct InputRun {
    const float* first;
    const float* rest;
    int32_t split;

    // The n samples of one buffer.
    static InputRun of(const float* samples, int32_t n) { return {samples, samples, n}; }
    // Where sample `at` lies; the samples from it on are unbroken up to the split, or to n.
    const float* from(int32_t at) const { return at < split ? first + at : rest + (at - split); }
};
