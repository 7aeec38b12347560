// Chunk loading through the binary interface: any bytes, either kind, then the names, the
// value texts, processing and saving must all stay sound.
#include "tests/fuzz/FuzzedEffect.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
constexpr size_t programBytes = 288;
constexpr size_t bankBytes = 9216;
constexpr size_t longestName = 31;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzedEffect::loadPlugin();
    return 0;
}

// First byte: bit 0 one program (else the bank), bit 1 fit the rest to that kind's exact size
// (so the contents get explored, not just the size test), bit 2 switch on before loading.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    const bool oneProgram = (mode & 1) != 0;
    std::vector<uint8_t> chunk(data + 1, data + size);
    if ((mode & 2) != 0) chunk.resize(oneProgram ? programBytes : bankBytes, 0);
    FuzzedEffect effect;
    if ((mode & 4) != 0) effect.start();
    uint8_t empty = 0;
    effect.dispatch(24, oneProgram ? 1 : 0, static_cast<int32_t>(chunk.size()),
                    chunk.empty() ? &empty : chunk.data(), 0.0f);
    char text[4096];
    for (int i = -1; i <= 32; ++i) {
        std::memset(text, 'x', sizeof text);
        if (effect.dispatch(29, i, 0, text, 0.0f) != 0 && strnlen(text, sizeof text) > longestName)
            std::abort();
    }
    std::memset(text, 'x', sizeof text);
    effect.dispatch(5, 0, 0, text, 0.0f);
    if (strnlen(text, sizeof text) > longestName) std::abort();
    for (int p = 0; p < 12; ++p) {
        std::memset(text, 0, sizeof text);
        effect.dispatch(7, p, 0, text, 0.0f);
        effect.dispatch(6, p, 0, text, 0.0f);
    }
    effect.start();
    effect.processAndCheck(FuzzedEffect::maxFrames, (mode & 8) != 0);
    // What the effect saves after taking the chunk, it must take back.
    void* saved = nullptr;
    int32_t savedSize = effect.dispatch(23, 0, 0, &saved, 0.0f);
    if (savedSize > 0 && saved != nullptr) {
        std::vector<uint8_t> copy(static_cast<uint8_t*>(saved),
                                  static_cast<uint8_t*>(saved) + savedSize);
        if (effect.dispatch(24, 0, savedSize, copy.data(), 0.0f) != 1) std::abort();
    }
    effect.processAndCheck(64, true);
    return 0;
}
