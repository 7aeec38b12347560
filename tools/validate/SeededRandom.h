// The one source of randomness of a check: seeded from the run's seed and the check's name,
// so a check replays alone (--only) exactly as it ran among the others.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

class SeededRandom {
public:
    explicit SeededRandom(uint64_t seed) : engine_(seed) {}

    // 0 to n - 1; n must be positive.
    int below(int n) { return static_cast<int>(engine_() % static_cast<uint64_t>(n)); }
    float uniform(float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(engine_);
    }
    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_) < p; }
    uint32_t bits() { return static_cast<uint32_t>(engine_()); }
    template <typename T> const T& pick(const std::vector<T>& items) {
        return items[static_cast<size_t>(below(static_cast<int>(items.size())))];
    }
    template <typename T> void shuffle(std::vector<T>& items) {
        std::shuffle(items.begin(), items.end(), engine_);
    }
    std::mt19937_64& engine() { return engine_; }

private:
    std::mt19937_64 engine_;
};
