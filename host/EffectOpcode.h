/* Operation codes the host sends through the dispatch entry. Plain C: a host of any language
   includes this file as it stands. The codes are plain int enumerators in C and C++ alike. */
#pragma once

/* Codes 0 to 24 are served by the base layer, 25 to 68 by the extended layer; the codes the
   layers serve only with a default handler have no name here. */
enum EffectOpcode {
    opOpen = 0,
    opClose = 1,
    opSelectProgram = 2,
    opCurrentProgram = 3,
    opRenameProgram = 4,
    opProgramName = 5,
    opParameterUnit = 6,
    opParameterText = 7,
    opParameterName = 8,
    opLevel = 9,
    opSampleRate = 10,
    opBlockFrames = 11,
    opActivation = 12,
    opEditorBounds = 13,
    opEditorOpen = 14,
    opEditorClose = 15,
    opEditorIdle = 19,
    opIdentify = 22,
    opSaveChunk = 23,
    opLoadChunk = 24,
    opProgramNameAt = 29,
    opCategory = 35,
    opBlockFramesAndRate = 43,
    opEffectName = 45,
    opVendorName = 47,
    opProductName = 48,
    opCapability = 51,
    opInterfaceVersion = 58,
    opKeyDown = 59,
    opKeyUp = 60,
    opKnobMode = 61,
};
