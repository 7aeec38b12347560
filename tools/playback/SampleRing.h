// A fixed ring of samples from one writer thread to one reader thread, without locks or heap
// use after construction: the audio thread hands what it sent to the recording thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

class SampleRing {
public:
    // [main] Room for capacity samples.
    explicit SampleRing(size_t capacity);

    // [writer] Adds all count samples, or none when they do not fit (answers false).
    bool push(const float* samples, size_t count);
    // [reader] Takes up to count samples; answers how many.
    size_t pop(float* samples, size_t count);

private:
    std::vector<float> buffer_;
    // Ever-growing positions; their difference is what the ring holds.
    std::atomic<size_t> written_{0};
    std::atomic<size_t> read_{0};
};
