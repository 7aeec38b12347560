/*
 * Each side loads its own position relaxed and the other's with acquire, then publishes its
 * progress with release, so the samples are in place before the position that covers them becomes
 * visible.
 */
#include "tools/playback/SampleRing.h"

#include <algorithm>

// At least one slot: positions are taken modulo the size, and zero would divide by zero.
SampleRing::SampleRing(size_t capacity) : buffer_(std::max<size_t>(capacity, 1)) {}

bool SampleRing::push(const float* samples, size_t count) {
    const size_t w = written_.load(std::memory_order_relaxed);
    const size_t r = read_.load(std::memory_order_acquire);
    if (buffer_.size() - (w - r) < count) return false;
    for (size_t i = 0; i < count; ++i) buffer_[(w + i) % buffer_.size()] = samples[i];
    written_.store(w + count, std::memory_order_release);
    return true;
}

size_t SampleRing::pop(float* samples, size_t count) {
    const size_t r = read_.load(std::memory_order_relaxed);
    const size_t w = written_.load(std::memory_order_acquire);
    const size_t n = std::min(count, w - r);
    for (size_t i = 0; i < n; ++i) samples[i] = buffer_[(r + i) % buffer_.size()];
    read_.store(r + n, std::memory_order_release);
    return n;
}
