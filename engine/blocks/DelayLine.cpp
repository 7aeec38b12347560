/*
 * Manages the memory of a circular buffer: growth goes through reserve, which replaces the buffer
 * only once the new one exists, and resize then settles length and cursor.
 */
#include "engine/blocks/DelayLine.h"

#include <algorithm>
#include <new>
#include <utility>

DelayLine::DelayLine(DelayLine&& other) noexcept
    : buffer(std::move(other.buffer)),
      length_(std::exchange(other.length_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      cursor_(std::exchange(other.cursor_, 0)) {}

DelayLine& DelayLine::operator=(DelayLine&& other) noexcept {
    if (this != &other) {
        buffer = std::move(other.buffer);
        length_ = std::exchange(other.length_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        cursor_ = std::exchange(other.cursor_, 0);
    }
    return *this;
}

bool DelayLine::reserve(int32_t n) {
    if (capacity_ >= n) return true;
    std::unique_ptr<float[]> grown(new (std::nothrow) float[n + guard]);
    if (!grown) return false;
    // Samples past length_ stay uninitialized here; resize zeroes them as they join the line.
    std::copy(buffer.get(), buffer.get() + length_, grown.get());
    buffer = std::move(grown);
    capacity_ = n;
    return true;
}

bool DelayLine::resize(int32_t n) {
    n = std::max<int32_t>(n, 1);  // a line never reads through an empty buffer
    const int32_t index = cursor_;
    if (!reserve(n)) return false;
    // Needed even without a new allocation: shrinking from 8 to 4 leaves old samples behind, which
    // growing to 6 would otherwise bring back.
    if (length_ < n) std::fill(buffer.get() + length_, buffer.get() + n, 0.0f);
    length_ = n;
    cursor_ = index < n ? index : 0;
    return true;
}

void DelayLine::clear() {
    if (buffer) std::fill(buffer.get(), buffer.get() + length_, 0.0f);
}
