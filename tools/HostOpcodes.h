// The numbers this host speaks to the plug-in: dispatcher operations it sends and the
// requests it answers. Kept here as the host's own constants; the plug-in's classes are
// never included.
#pragma once

#include <cstdint>

// Operations sent through dispatchEntry.
enum EffectOpcodeNumber : int32_t {
    opOpen = 0,
    opClose = 1,
    opSelectProgram = 2,
    opCurrentProgram = 3,
    opProgramName = 5,
    opParameterUnit = 6,
    opParameterText = 7,
    opParameterName = 8,
    opSampleRate = 10,
    opBlockFrames = 11,
    opActivation = 12,
    opIdentify = 22,
    opSaveChunk = 23,
    opLoadChunk = 24,
    opProgramNameAt = 29,
    opEffectName = 45,
    opVendorName = 47,
    opProductName = 48,
    opCapability = 51,
    opInterfaceVersion = 58,
};

// Requests the plug-in sends to the host callback.
enum HostRequestNumber : int32_t {
    reqParameterChanged = 0,
    reqVersion = 1,
    reqIdle = 3,
    reqLinked = 4,
    reqSampleRate = 16,
    reqBlockFrames = 17,
    reqEditStart = 43,
    reqEditEnd = 44,
};

// What this host answers to the version request; any non-zero value lets the plug-in start.
constexpr int32_t hostVersionAnswer = 2400;
