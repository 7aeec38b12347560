// The editor's rectangle as a host reads it (opcode 13): four signed 16-bit edges.
#pragma once

#include <cstdint>

class HostedEffect;

struct EditorBounds {
    int16_t top, left, bottom, right;
};
static_assert(sizeof(EditorBounds) == 8, "four 16-bit edges");

// [main] The editor's width and height; false when the plug-in reports no editor, no
// rectangle or an empty one.
bool readEditorSize(HostedEffect& host, int& width, int& height);
