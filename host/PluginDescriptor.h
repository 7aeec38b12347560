/* The record a host receives from main: counts, flags and the five entries. It crosses the
   binary boundary, so its layout is pinned below. Plain C: a host of any language includes
   this file as it stands. */
#pragma once

#include "host/InterfaceMacros.h"

#include <stddef.h>
#include <stdint.h>

typedef struct PluginDescriptor PluginDescriptor;

/* Every entry and the host callback use the plain C calling convention. */
LRM_INTERFACE_BEGIN
/* [any] The host's function: descriptor (null only in main's first request), request
   code, index, value, pointer, opt; answers a signed 32-bit value. */
typedef int32_t (*HostCallback)(PluginDescriptor* descriptor, int32_t request, int32_t index,
                                int32_t value, void* pointer, float opt);
typedef int32_t (*DispatchEntry)(PluginDescriptor* descriptor, int32_t opcode, int32_t index,
                                 int32_t value, void* pointer, float opt);
typedef void (*ProcessEntry)(PluginDescriptor* descriptor, float** inputs, float** outputs,
                             int32_t frameCount);
typedef void (*ChangeParameterEntry)(PluginDescriptor* descriptor, int32_t index, float value);
typedef float (*ParameterValueEntry)(PluginDescriptor* descriptor, int32_t index);
typedef PluginDescriptor* (*PluginMainEntry)(HostCallback hostCallback);
LRM_INTERFACE_END

/* Four-character codes: the 32-bit value whose most significant byte is the first character. */
enum FourCharCode {
    codeSignature = 0x4B656C50, /* "KelP", every descriptor's signature */
    codeNoEffect = 0x4E6F4566,  /* "NoEf", the base layer's effect identifier */
    codeReverb = 0x4B725A6D,    /* "KrZm", this effect's identifier */
    codeIdentify = 0x4E764566,  /* "NvEf", the answer to opIdentify */
};

/* Bits of propertyFlags. */
enum PropertyFlag {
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

#ifdef __cplusplus
#include <type_traits>

// A 32-bit value whose most significant byte is the first character.
constexpr int32_t fourCharCode(const char (&code)[5]) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(code[3])));
}

static_assert(codeSignature == fourCharCode("KelP"));
static_assert(codeNoEffect == fourCharCode("NoEf"));
static_assert(codeReverb == fourCharCode("KrZm"));
static_assert(codeIdentify == fourCharCode("NvEf"));
static_assert(std::is_standard_layout_v<PluginDescriptor>);
#endif

LRM_INTERFACE_ASSERT(sizeof(float) == 4 && sizeof(int32_t) == 4);

#if UINTPTR_MAX == 0xFFFFFFFFu
/* The 32-bit layout is the published one, byte for byte. */
LRM_INTERFACE_ASSERT(sizeof(void*) == 4 && sizeof(DispatchEntry) == 4);
LRM_INTERFACE_ASSERT(sizeof(PluginDescriptor) == 144);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, signature) == 0);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, dispatchEntry) == 4);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, processAddEntry) == 8);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, changeParameterEntry) == 12);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, parameterValueEntry) == 16);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, programCount) == 20);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, parameterCount) == 24);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, inputCount) == 28);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, outputCount) == 32);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, propertyFlags) == 36);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, reservedWord1) == 40);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, reservedWord2) == 44);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, hostValue1) == 48);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, hostValue2) == 52);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, hostValue3) == 56);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, scaleFactor) == 60);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, effectObject) == 64);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, sparePointer) == 68);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, effectId) == 72);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, effectVersion) == 76);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, processReplaceEntry) == 80);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, reservedTail) == 84);
#else
/* 64-bit: the same fields in the same order with natural alignment. */
LRM_INTERFACE_ASSERT(sizeof(void*) == 8);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, signature) == 0);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, dispatchEntry) == 8);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, processAddEntry) == 16);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, changeParameterEntry) == 24);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, parameterValueEntry) == 32);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, programCount) == 40);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, parameterCount) == 44);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, inputCount) == 48);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, outputCount) == 52);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, propertyFlags) == 56);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, reservedWord1) == 60);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, reservedWord2) == 64);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, hostValue1) == 68);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, hostValue2) == 72);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, hostValue3) == 76);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, scaleFactor) == 80);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, effectObject) == 88);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, sparePointer) == 96);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, effectId) == 104);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, effectVersion) == 108);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, processReplaceEntry) == 112);
LRM_INTERFACE_ASSERT(offsetof(PluginDescriptor, reservedTail) == 120);
LRM_INTERFACE_ASSERT(sizeof(PluginDescriptor) == 184);
#endif
