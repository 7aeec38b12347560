// A delay line kept straight in memory: the samples still to be read lie in one run that ends
// where the next sample goes, so a vector loop reads what it wrote a line ago with no wrap.
// When the writing reaches the end of the memory, those samples slide back to its start, once
// every `slack` samples.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/EngineTuning.h"

class SlidingDelayLine {
public:
    // Room for some pieces past the line: a piece never slides in its middle, and the slides
    // are few.
    static constexpr int32_t slack = 4 * tuning::pieceFrames;

    SlidingDelayLine() = default;
    // Copying a line by accident would duplicate or alias its memory; moving is fine.
    SlidingDelayLine(const SlidingDelayLine&) = delete;
    SlidingDelayLine& operator=(const SlidingDelayLine&) = delete;
    SlidingDelayLine(SlidingDelayLine&& other) noexcept;
    SlidingDelayLine& operator=(SlidingDelayLine&& other) noexcept;
    ~SlidingDelayLine() = default;

    // [any, set-up only, allocates; lock held] New length n (at
    // least 1), every sample 0. The memory only grows. False when memory could not be had: the
    // line stays as it was.
    bool resize(int32_t n);
    // [any; lock held] Every sample becomes 0.
    void clear();

    // [audio; lock held] The sample written a line ago, the next
    // one written, and moving on.
    float read() const { return buffer[next - length_]; }
    void write(float v) { buffer[next] = v; }
    void advance() {
        if (++next == end) slide();
    }
    // [audio; lock held] For loops over n samples at once (n at
    // most a piece): roomFor(n) first, then the samples read from readPosition() on and written
    // from writePosition() on, then advanceBy(n). Sample t is read as written t - length
    // samples into the run, or before it.
    void roomFor(int32_t n) {
        if (next + n > end) slide();
    }
    const float* readPosition() const { return buffer.get() + next - length_; }
    float* writePosition() { return buffer.get() + next; }
    void advanceBy(int32_t n) { next += n; }
    // The samples that can be written before the line must slide.
    int32_t room() const { return end - next; }

    bool hasBuffer() const { return buffer != nullptr; }
    int32_t length() const { return length_; }
    // The samples the line holds memory for.
    int32_t capacity() const { return allocated; }

private:
    void slide();

    std::unique_ptr<float[]> buffer;
    int32_t length_ = 0;
    int32_t next = 0;  // where the next sample goes, length_ to end
    int32_t end = 0;   // length_ + slack
    int32_t allocated = 0;
};
