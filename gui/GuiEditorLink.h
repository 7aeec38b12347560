// What a frame needs of the editor that owns it: the way to announce a user's edits to the host.
#pragma once

#include <cstdint>

class GuiEditorLink {
public:
    // [ui] The user starts editing the parameter.
    virtual void announceEditStart(int32_t parameterIndex) = 0;
    // [ui] The user has finished editing the parameter; the host's answer.
    virtual int32_t announceEditEnd(int32_t parameterIndex) = 0;

protected:
    ~GuiEditorLink() = default;
};
