// The UI-side effect: the plug-in's own effect, which the panel edits, processing nothing. It
// tells the panel of every value the editor sets, so that the panel can write the port; values
// the host sends are set with the telling held back.
#pragma once

#include <functional>

#include "effect/ReverbEffect.h"

class UiEffect : public ReverbEffect {
public:
    // [ui] edited hears of each parameter the editor sets, with the value the effect kept.
    UiEffect(HostCallback hostCallback, std::function<void(int32_t, float)> edited);

    // [ui] The editor's edits, and the host's values while fromHost holds.
    void changeParameter(int32_t index, float value) override;
    // [ui] A value of the host's: shown, not told back.
    void takeHostValue(int32_t index, float value);

private:
    std::function<void(int32_t, float)> edited;
    bool fromHost = false;
};
