// Request codes the plug-in sends to the host through its callback.
#pragma once

#include <cstdint>

// Only the requests with a role of their own are named; the others are sent by the operations
// named sendRequest followed by the code.
enum HostRequest : int32_t {
    reqParameterChanged = 0,
    reqVersion = 1,
    reqIdle = 3,
    reqLinked = 4,
    reqSampleRate = 16,
    reqBlockFrames = 17,
    reqCapability = 37,
    reqDisplay = 42,
    reqEditStart = 43,
    reqEditEnd = 44,
};
