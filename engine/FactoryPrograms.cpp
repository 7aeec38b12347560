/*
 * Builds the complete record image of a factory program from constant tables. writeFactoryImage
 * zeroes the record, fills in the name and sound parameters from the program's row, and has
 * writeGate give both channels the same gate values. Rows are found by position, so the constants
 * that single out a program by index depend on the table's order.
 */
#include "engine/FactoryPrograms.h"

#include <cmath>
#include <cstring>

#include "engine/ProgramRecord.h"

namespace {

struct FactoryValues {
    const char* name;
    float decay;
    float damping;
    float wetDry;
    float highPassHz;
    float lowPassHz;
    float preDelayMs;
    float roomSize;
    float stereoMix;
};

struct FactoryGate {
    float gateOn;
    float fadeOutMs;
    float sensitivityMs;
    float closeThreshold;
    float openThreshold;
};

// The stored float32 values, written with the fewest digits that give them back.
constexpr FactoryValues factoryValues[ProgramRecord::factoryCount] = {
    {"Standard", 0.9040149f, 0.4f, 0.5f, 20.0f, 20000.0f, 19.999998f, 1.241875f, 0.0f},
    {"Small Box", 0.90678585f, 0.175f, 0.43124998f, 20.0f, 20000.0f, 15.625f, 0.4625f, 0.0f},
    {"Room", 0.7398296f, 0.4f, 0.5f, 20.0f, 20000.0f, 12.5f, 1.0425f, 0.0f},
    {"Hall", 0.82884187f, 0.34f, 0.5f, 102.21381f, 10660.627f, 33.125f, 1.640625f, 0.0f},
    {"Plate", 0.87594616f, 0.11500001f, 0.5f, 20.0f, 9338.065f, 0.0f, 1.80375f, 0.0f},
    {"On Stage", 0.86526215f, 0.34f, 0.5f, 102.21381f, 10660.627f, 62.5f, 2.3475f, 0.0f},
    {"Long and Warm", 0.9331048f, 0.48000002f, 0.5f, 106.262054f, 12170.5f, 35.000004f, 3.0f, 0.0f},
    {"Early Reflections", 0.8458656f, 0.4f, 0.5f, 20.0f, 20000.0f, 89.375f, 1.0f, 0.0f},
    {"Cathedral", 0.94622916f, 0.53000003f, 0.375f, 20.0f, 20000.0f, 100.0f, 3.0f, 0.0f},
    {"Spoken Voice Warmth", 0.7745166f, 0.8f, 0.63125f, 20.0f, 20000.0f, 19.375002f, 0.78875005f,
     0.0f},
    {"Gated drums", 0.84173846f, 0.4f, 0.5f, 20.0f, 20000.0f, 0.0f, 1.0f, 0.0f},
};

// gateOn 0 is under the 0.5 that ChannelGate::isOn asks for, so the gate is off; the remaining
// fields apply once it is switched on.
constexpr FactoryGate ungated{0.0f, 20.0f, 50.0f, 0.0f, 0.05f};
constexpr FactoryGate drumGate{1.0f, 39.999996f, 10.000002f, 0.030726597f, 0.061453193f};
// Row 10 is the one program that takes drumGate; a row inserted above it would shift the gate onto
// a different program.
constexpr int32_t gatedProgram = 10;
constexpr int32_t openGateProgram = 8;  // its stored gate happens to be open

// Working state as the records were saved at 44100 Hz; the engine never reads it back.
constexpr float savedRate = 44100.0f;
constexpr double savedSamplesPerMs = 44.0;

void writeGate(ChannelGate& gate, const FactoryGate& values, int32_t index) {
    // With 44 whole samples per millisecond fastKeep is about 0.9775 and fastTake about 0.0225, by
    // the same formula as ChannelGate::prepare.
    gate.fastKeep = std::exp(-1.0 / savedSamplesPerMs);
    gate.fastTake = 1.0 - gate.fastKeep;
    // A gate that is off holds gain 1, as ChannelGate::update leaves it; the gated program is
    // stored shut, at 0.
    gate.gain = index == gatedProgram ? 0.0f : 1.0f;
    gate.isOpen = index == openGateProgram ? 1 : 0;
    gate.sampleRate = savedRate;
    gate.gateOn = values.gateOn;
    gate.fadeOutMs = values.fadeOutMs;
    gate.sensitivityMs = values.sensitivityMs;
    gate.closeThreshold = values.closeThreshold;
    gate.openThreshold = values.openThreshold;
}

}  // namespace

void writeFactoryImage(int32_t index, ProgramRecord& out) {
    const FactoryValues& v = factoryValues[index];
    // Padding, envelopes and ramp state are not written below, so this is what makes them 0.
    std::memset(static_cast<void*>(&out), 0, sizeof(ProgramRecord));
    out.marker = 1;
    std::strncpy(out.name, v.name, ProgramRecord::nameCapacity - 1);
    out.decay = v.decay;
    out.damping = v.damping;
    out.wetDry = v.wetDry;
    out.highPassHz = v.highPassHz;
    out.lowPassHz = v.lowPassHz;
    out.preDelayMs = v.preDelayMs;
    out.roomSize = v.roomSize;
    out.stereoMix = v.stereoMix;
    const FactoryGate& gate = index == gatedProgram ? drumGate : ungated;
    writeGate(out.gates[0], gate, index);
    writeGate(out.gates[1], gate, index);
}
