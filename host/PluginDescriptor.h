// The record a host receives from main: counts, flags and the five entries.
// It crosses the binary boundary, so its layout is pinned below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct PluginDescriptor;

// Every entry and the host callback use the plain C calling convention.
extern "C" {
// [any thread] The host's function: descriptor (null only in main's first request), request code,
// index, value, pointer, opt; answers a signed 32-bit value.
typedef int32_t (*HostCallback)(PluginDescriptor* descriptor, int32_t request, int32_t index,
                                int32_t value, void* pointer, float opt);
typedef int32_t (*DispatchEntry)(PluginDescriptor* descriptor, int32_t opcode, int32_t index,
                                 int32_t value, void* pointer, float opt);
typedef void (*ProcessEntry)(PluginDescriptor* descriptor, float** inputs, float** outputs,
                             int32_t frameCount);
typedef void (*ChangeParameterEntry)(PluginDescriptor* descriptor, int32_t index, float value);
typedef float (*ParameterValueEntry)(PluginDescriptor* descriptor, int32_t index);
typedef PluginDescriptor* (*PluginMainEntry)(HostCallback hostCallback);
}

// A 32-bit value whose most significant byte is the first character.
constexpr int32_t fourCharCode(const char (&code)[5]) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(code[3])));
}

constexpr int32_t codeSignature = fourCharCode("KelP");
constexpr int32_t codeNoEffect = fourCharCode("NoEf");
constexpr int32_t codeReverb = fourCharCode("KrZm");
constexpr int32_t codeIdentify = fourCharCode("NvEf");

// Bits of propertyFlags.
enum PropertyFlag : uint32_t {
    flagEditor = 0x1,
    flagBit1 = 0x2,
    flagBit2 = 0x4,
    flagBit3 = 0x8,
    flagReplace = 0x10,
    flagChunks = 0x20,
    flagBit8 = 0x100,
    flagBit9 = 0x200,
    flagBit10 = 0x400,
    flagBit11 = 0x800,
};

struct PluginDescriptor {
    int32_t signature;
    DispatchEntry dispatchEntry;
    ProcessEntry processAddEntry;
    ChangeParameterEntry changeParameterEntry;
    ParameterValueEntry parameterValueEntry;
    int32_t programCount;
    int32_t parameterCount;
    int32_t inputCount;
    int32_t outputCount;
    uint32_t propertyFlags;
    int32_t reservedWord1;
    int32_t reservedWord2;
    int32_t hostValue1;
    int32_t hostValue2;
    int32_t hostValue3;
    float scaleFactor;
    void* effectObject;
    void* sparePointer;
    int32_t effectId;
    int32_t effectVersion;
    ProcessEntry processReplaceEntry;
    uint8_t reservedTail[60];
};

static_assert(std::is_standard_layout_v<PluginDescriptor>);
static_assert(sizeof(float) == 4 && sizeof(int32_t) == 4);

#if UINTPTR_MAX == 0xFFFFFFFFu
// The 32-bit layout is the published one, byte for byte.
static_assert(sizeof(void*) == 4 && sizeof(DispatchEntry) == 4);
static_assert(sizeof(PluginDescriptor) == 144);
static_assert(offsetof(PluginDescriptor, signature) == 0);
static_assert(offsetof(PluginDescriptor, dispatchEntry) == 4);
static_assert(offsetof(PluginDescriptor, processAddEntry) == 8);
static_assert(offsetof(PluginDescriptor, changeParameterEntry) == 12);
static_assert(offsetof(PluginDescriptor, parameterValueEntry) == 16);
static_assert(offsetof(PluginDescriptor, programCount) == 20);
static_assert(offsetof(PluginDescriptor, parameterCount) == 24);
static_assert(offsetof(PluginDescriptor, inputCount) == 28);
static_assert(offsetof(PluginDescriptor, outputCount) == 32);
static_assert(offsetof(PluginDescriptor, propertyFlags) == 36);
static_assert(offsetof(PluginDescriptor, reservedWord1) == 40);
static_assert(offsetof(PluginDescriptor, reservedWord2) == 44);
static_assert(offsetof(PluginDescriptor, hostValue1) == 48);
static_assert(offsetof(PluginDescriptor, hostValue2) == 52);
static_assert(offsetof(PluginDescriptor, hostValue3) == 56);
static_assert(offsetof(PluginDescriptor, scaleFactor) == 60);
static_assert(offsetof(PluginDescriptor, effectObject) == 64);
static_assert(offsetof(PluginDescriptor, sparePointer) == 68);
static_assert(offsetof(PluginDescriptor, effectId) == 72);
static_assert(offsetof(PluginDescriptor, effectVersion) == 76);
static_assert(offsetof(PluginDescriptor, processReplaceEntry) == 80);
static_assert(offsetof(PluginDescriptor, reservedTail) == 84);
#else
// 64-bit: the same fields in the same order with natural alignment.
static_assert(sizeof(void*) == 8);
static_assert(offsetof(PluginDescriptor, signature) == 0);
static_assert(offsetof(PluginDescriptor, dispatchEntry) == 8);
static_assert(offsetof(PluginDescriptor, processAddEntry) == 16);
static_assert(offsetof(PluginDescriptor, changeParameterEntry) == 24);
static_assert(offsetof(PluginDescriptor, parameterValueEntry) == 32);
static_assert(offsetof(PluginDescriptor, programCount) == 40);
static_assert(offsetof(PluginDescriptor, parameterCount) == 44);
static_assert(offsetof(PluginDescriptor, inputCount) == 48);
static_assert(offsetof(PluginDescriptor, outputCount) == 52);
static_assert(offsetof(PluginDescriptor, propertyFlags) == 56);
static_assert(offsetof(PluginDescriptor, reservedWord1) == 60);
static_assert(offsetof(PluginDescriptor, reservedWord2) == 64);
static_assert(offsetof(PluginDescriptor, hostValue1) == 68);
static_assert(offsetof(PluginDescriptor, hostValue2) == 72);
static_assert(offsetof(PluginDescriptor, hostValue3) == 76);
static_assert(offsetof(PluginDescriptor, scaleFactor) == 80);
static_assert(offsetof(PluginDescriptor, effectObject) == 88);
static_assert(offsetof(PluginDescriptor, sparePointer) == 96);
static_assert(offsetof(PluginDescriptor, effectId) == 104);
static_assert(offsetof(PluginDescriptor, effectVersion) == 108);
static_assert(offsetof(PluginDescriptor, processReplaceEntry) == 112);
static_assert(offsetof(PluginDescriptor, reservedTail) == 120);
static_assert(sizeof(PluginDescriptor) == 184);
#endif
