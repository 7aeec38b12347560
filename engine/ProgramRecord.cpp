/*
 * Fills, copies and serializes a program record. Construction and program loading go through the
 * factory images, and the image methods move the record's raw bytes. Assignment instead goes field
 * by field through copyParameters, so the target keeps its gate working state.
 */
#include "engine/ProgramRecord.h"

#include <cstring>

#include "engine/FactoryPrograms.h"

ProgramRecord::ProgramRecord() {
    std::memset(static_cast<void*>(this), 0, sizeof(ProgramRecord));
    gates[0].gain = 1.0f;
    gates[1].gain = 1.0f;
    loadFactoryProgram(0);
}

ProgramRecord& ProgramRecord::operator=(const ProgramRecord& source) {
    copyParameters(source);
    return *this;
}

bool ProgramRecord::loadFactoryProgram(int32_t index) {
    if (index >= 0 && index < factoryCount) {
        writeFactoryImage(index, *this);
        return true;
    }
    writeFactoryImage(0, *this);
    // Six bytes take the NUL along, which ends the name whatever program 0's name left behind it.
    std::memcpy(name, "Empty", 6);
    return true;
}

void ProgramRecord::copyParameters(const ProgramRecord& source) {
    if (&source == this) return;
    // Up to and including the NUL, never past the field.
    int32_t n = 0;
    // Stopping at 31 leaves room for the NUL even when the source name has none.
    while (n < nameCapacity - 1 && source.name[n] != '\0') {
        name[n] = source.name[n];
        ++n;
    }
    name[n] = '\0';
    marker = source.marker;
    decay = source.decay;
    damping = source.damping;
    wetDry = source.wetDry;
    highPassHz = source.highPassHz;
    lowPassHz = source.lowPassHz;
    preDelayMs = source.preDelayMs;
    roomSize = source.roomSize;
    stereoMix = source.stereoMix;
    // Gain and envelopes are left out, so a running gate carries on from its present level when a
    // program is loaded.
    for (int c = 0; c < 2; ++c) {
        gates[c].gateOn = source.gates[c].gateOn;
        gates[c].fadeOutMs = source.gates[c].fadeOutMs;
        gates[c].sensitivityMs = source.gates[c].sensitivityMs;
        gates[c].openThreshold = source.gates[c].openThreshold;
        gates[c].closeThreshold = source.gates[c].closeThreshold;
    }
}

void ProgramRecord::writeImage(uint8_t* bytes) const {
    std::memcpy(bytes, static_cast<const void*>(this), imageSize);
}

void ProgramRecord::readImage(const uint8_t* bytes) {
    // Unlike copyParameters, this replaces the gates' working state too.
    std::memcpy(static_cast<void*>(this), bytes, imageSize);
    if (std::memchr(name, '\0', nameCapacity) == nullptr) name[nameCapacity - 1] = '\0';
}
