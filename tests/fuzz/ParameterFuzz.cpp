// Parameter writes and value texts: any index, any float, in any order with processing in
// between. Output stays finite and every text stays short and terminated.
#include "tests/fuzz/FuzzedEffect.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {
constexpr size_t longestText = 63;
constexpr size_t recordBytes = 5;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzedEffect::loadPlugin();
    return 0;
}

// Records of five bytes: an operation byte (low two bits: write, read, texts, process; the
// rest picks the parameter, -2 to 13) and a float.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedEffect effect;
    effect.start();
    PluginDescriptor* d = effect.descriptor();
    char text[4096];
    for (size_t at = 0; at + recordBytes <= size; at += recordBytes) {
        const uint8_t op = data[at];
        float value = 0.0f;
        std::memcpy(&value, data + at + 1, sizeof value);
        const int32_t index = static_cast<int32_t>((op >> 2) % 16) - 2;
        switch (op & 3) {
        case 0: d->changeParameterEntry(d, index, value); break;
        case 1: (void)d->parameterValueEntry(d, index); break;
        case 2:
            for (int32_t opcode : {6, 7, 8}) {
                std::memset(text, 0, sizeof text);
                effect.dispatch(opcode, index, 0, text, 0.0f);
                if (strnlen(text, sizeof text) > longestText) std::abort();
            }
            break;
        default: effect.processAndCheck(1 + (op >> 2), (op & 4) != 0);
        }
    }
    effect.processAndCheck(FuzzedEffect::maxFrames, true);
    return 0;
}
