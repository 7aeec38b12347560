// One program of the reverb: its name, the eight reverb settings in physical units and the
// two gate blocks. The record is a file format (hosts keep it in their songs): 288 bytes,
// little-endian, no header; the record's bytes are its image.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "engine/blocks/ChannelGate.h"

struct ProgramRecord {
    static constexpr size_t imageSize = 288;
    static constexpr int32_t nameCapacity = 32;
    static constexpr int32_t factoryCount = 11;

    int32_t marker;           // 1 in the factory programs; copied, never interpreted
    char name[nameCapacity];  // NUL-terminated, at most 31 characters
    float decay;              // comb feedback, 0.0001..0.98
    float damping;            // comb damping, 0..0.8
    float wetDry;             // 0 all wet .. 1 all dry
    float highPassHz;         // 20..10000; 20 or less is off
    float lowPassHz;          // 100..20000; 20000 or more is off
    float preDelayMs;         // 0..100
    float roomSize;           // factor on the comb lengths, 0.1..3.0
    float stereoMix;          // share of the other input, 0..1
    uint8_t padding[4];
    ChannelGate gates[2];
    uint8_t reserved[40];  // never read or written by the engine

    // [any; no lock] The effect holds its lock around the records it shares.
    // A new record is a byte copy of factory program 0.
    ProgramRecord();
    ProgramRecord(const ProgramRecord&) = default;
    // Assignment copies the parameters only (see copyParameters).
    ProgramRecord& operator=(const ProgramRecord& source);

    // [any; no lock] Copies the factory image for 0..10; any other index gives
    // program 0 named "Empty". Always true.
    bool loadFactoryProgram(int32_t index);

    // [any; no lock] Copies name, marker, the eight reverb fields and the five gate
    // parameters of each channel; working state, padding and reserved bytes stay.
    void copyParameters(const ProgramRecord& source);

    // [any; no lock] The record's 288 bytes as the host stores them.
    void writeImage(uint8_t* bytes) const;
    // [any; no lock] Takes all 288 bytes as given; a name without its NUL inside the
    // field is cut to 31 characters so that nobody reads past the field.
    void readImage(const uint8_t* bytes);
};

static_assert(std::endian::native == std::endian::little, "the record image is little-endian");
static_assert(sizeof(ProgramRecord) == ProgramRecord::imageSize);
static_assert(offsetof(ProgramRecord, marker) == 0);
static_assert(offsetof(ProgramRecord, name) == 4);
static_assert(offsetof(ProgramRecord, decay) == 36);
static_assert(offsetof(ProgramRecord, damping) == 40);
static_assert(offsetof(ProgramRecord, wetDry) == 44);
static_assert(offsetof(ProgramRecord, highPassHz) == 48);
static_assert(offsetof(ProgramRecord, lowPassHz) == 52);
static_assert(offsetof(ProgramRecord, preDelayMs) == 56);
static_assert(offsetof(ProgramRecord, roomSize) == 60);
static_assert(offsetof(ProgramRecord, stereoMix) == 64);
static_assert(offsetof(ProgramRecord, padding) == 68);
static_assert(offsetof(ProgramRecord, gates) == 72);
static_assert(offsetof(ProgramRecord, gates) + sizeof(ChannelGate) == 160);
static_assert(offsetof(ProgramRecord, reserved) == 248);
