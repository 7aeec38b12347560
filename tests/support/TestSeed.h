// The seed rule of every randomised test: LRM_TEST_SEED when it is set, otherwise the test's
// own fixed seed. The seed is printed either way, so a failure replays with the same numbers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

inline uint32_t testSeed(uint32_t fallback) {
    const char* text = std::getenv("LRM_TEST_SEED");
    const uint32_t seed = text ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : fallback;
    std::printf("seed %u (replay with LRM_TEST_SEED=%u)\n", seed, seed);
    return seed;
}
