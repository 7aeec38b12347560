// A growable circular delay buffer: one cursor that is read and then written each sample.
#pragma once

#include <cstdint>
#include <memory>

class DelayLine {
public:
    DelayLine() = default;
    // Copying a line by accident would duplicate or alias its memory; moving is fine.
    DelayLine(const DelayLine&) = delete;
    DelayLine& operator=(const DelayLine&) = delete;
    DelayLine(DelayLine&& other) noexcept;
    DelayLine& operator=(DelayLine&& other) noexcept;
    ~DelayLine() = default;

    // [any, set-up only, allocates; lock held] New length n (at least
    // 1), content and cursor kept where they still fit; samples that join the line read 0. The
    // allocation only grows. False when memory could not be had: the line stays as it was.
    bool resize(int32_t n);
    // [any, set-up only, allocates; lock held] Memory for at least
    // n samples, so that later resizes up to n allocate nothing; length, content and cursor
    // stay. False when memory could not be had: the line stays as it was.
    bool reserve(int32_t n);
    // [any; lock held] Every sample of the current length becomes 0.
    void clear();

    // [audio; lock held] The sample at the cursor, and moving on.
    float read() const { return buffer[cursor_]; }
    void write(float v) { buffer[cursor_] = v; }
    void advance() {
        if (++cursor_ == length_) cursor_ = 0;
    }
    float at(int32_t index) const { return buffer[index]; }
    // [audio; lock held] The samples themselves, for loops that
    // run over many at once; and moving the cursor n on (n at most the length).
    float* data() { return buffer.get(); }
    void advanceBy(int32_t n) {
        cursor_ += n;
        if (cursor_ >= length_) cursor_ -= length_;
    }

    // Every line has `guard` samples of room past its end, where a vector loop whose last tile
    // crosses the end reads and writes the line's first samples (the kernels' runs).
    static constexpr int32_t guard = 16;
    // [audio; lock held] The cursor to an index inside the length.
    void seek(int32_t index) { cursor_ = index; }
    bool hasBuffer() const { return buffer != nullptr; }
    int32_t length() const { return length_; }
    int32_t capacity() const { return capacity_; }
    int32_t cursor() const { return cursor_; }

private:
    std::unique_ptr<float[]> buffer;
    int32_t length_ = 0;
    int32_t capacity_ = 0;
    int32_t cursor_ = 0;
};
