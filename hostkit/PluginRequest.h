// One request as the plug-in sent it to the host's callback.
#pragma once

#include "host/PluginDescriptor.h"

#include <cstdint>

struct PluginRequest {
    PluginDescriptor* descriptor;  // null only for main's first request
    int32_t request;
    int32_t index;
    int32_t value;
    void* pointer;
    float opt;
};
