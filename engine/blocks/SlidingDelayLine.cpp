/*
 * Allocates, zeroes, hands over and rewinds the line's memory; resize must succeed before samples
 * are read or written.
 */
#include "engine/blocks/SlidingDelayLine.h"

#include <algorithm>
#include <new>
#include <utility>

// Zeroing the source's allocated makes a later resize of it allocate afresh.
SlidingDelayLine::SlidingDelayLine(SlidingDelayLine&& other) noexcept
    : buffer(std::move(other.buffer)),
      length_(std::exchange(other.length_, 0)),
      next(std::exchange(other.next, 0)),
      end(std::exchange(other.end, 0)),
      allocated(std::exchange(other.allocated, 0)) {}

SlidingDelayLine& SlidingDelayLine::operator=(SlidingDelayLine&& other) noexcept {
    if (this != &other) {
        buffer = std::move(other.buffer);
        length_ = std::exchange(other.length_, 0);
        next = std::exchange(other.next, 0);
        end = std::exchange(other.end, 0);
        allocated = std::exchange(other.allocated, 0);
    }
    return *this;
}

bool SlidingDelayLine::resize(int32_t n) {
    n = std::max<int32_t>(n, 1);
    if (n + slack > allocated) {  // the memory only grows, so a restart allocates nothing
        std::unique_ptr<float[]> fresh(new (std::nothrow) float[n + slack]);
        if (!fresh) return false;
        buffer = std::move(fresh);
        allocated = n + slack;
    }
    length_ = n;
    // Counted from n, not allocated, so a shortened line still slides every slack samples.
    end = n + slack;
    clear();
    return true;
}

void SlidingDelayLine::clear() {
    if (!buffer) return;
    // Later samples need no zeroing: each is written before it is read.
    std::fill(buffer.get(), buffer.get() + length_, 0.0f);
    next = length_;
}

void SlidingDelayLine::slide() {
    // With length_ 100 and next 612, samples 512 to 611 land at 0 to 99; copying forwards keeps
    // overlapping ranges intact.
    std::copy(buffer.get() + next - length_, buffer.get() + next, buffer.get());
    next = length_;
}
