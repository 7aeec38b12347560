/* The interface headers as a C host includes them: compiled as C, this file reports the
   record's layout and a few numbers so that the C++ side can compare. */
#include "host/EffectOpcode.h"
#include "host/HostRequest.h"
#include "host/PluginDescriptor.h"

#include <stddef.h>

size_t descriptorSizeInC(void) { return sizeof(PluginDescriptor); }

size_t descriptorOffsetInC(int field) {
    switch (field) {
    case 0: return offsetof(PluginDescriptor, dispatchEntry);
    case 1: return offsetof(PluginDescriptor, propertyFlags);
    case 2: return offsetof(PluginDescriptor, effectObject);
    case 3: return offsetof(PluginDescriptor, processReplaceEntry);
    default: return offsetof(PluginDescriptor, reservedTail);
    }
}

int32_t interfaceNumberInC(int which) {
    switch (which) {
    case 0: return opInterfaceVersion;
    case 1: return reqEditEnd;
    case 2: return codeSignature;
    default: return (int32_t)flagChunks;
    }
}
