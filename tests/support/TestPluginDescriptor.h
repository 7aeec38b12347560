// The descriptor of the project's small test plug-ins (the fader plug-in, the faulty ones) and
// of the host library's descriptor check: the least a host accepts, filled once for all.
#pragma once

#include "host/PluginDescriptor.h"

#include <cstring>

// [any, before main returns] Clears d, then gives it the signature, the given entries,
// one parameter, two inputs and two outputs, no programs, the flags given, and the base
// layer's identifier at version 1.
inline void fillTestPluginDescriptor(PluginDescriptor& d, DispatchEntry dispatch,
                                     ProcessEntry processAdd, ProcessEntry processReplace,
                                     ChangeParameterEntry changeParameter,
                                     ParameterValueEntry parameterValue, uint32_t flags) {
    std::memset(&d, 0, sizeof d);
    d.signature = codeSignature;
    d.dispatchEntry = dispatch;
    d.processAddEntry = processAdd;
    d.processReplaceEntry = processReplace;
    d.changeParameterEntry = changeParameter;
    d.parameterValueEntry = parameterValue;
    d.programCount = 0;
    d.parameterCount = 1;
    d.inputCount = 2;
    d.outputCount = 2;
    d.propertyFlags = flags;
    d.effectId = codeNoEffect;
    d.effectVersion = 1;
}
