/*
 * Sets parameters through ReverbEffect and reports the editor's changes to a callback.
 */
#include "lv2ui/UiEffect.h"

UiEffect::UiEffect(HostCallback hostCallback, std::function<void(int32_t, float)> e)
    : ReverbEffect(hostCallback),
      edited(std::move(e)) {}

void UiEffect::changeParameter(int32_t index, float value) {
    ReverbEffect::changeParameter(index, value);
    // Reads the value back, since the effect may keep another.
    if (!fromHost && edited) edited(index, parameterValue(index));
}

void UiEffect::takeHostValue(int32_t index, float value) {
    fromHost = true;
    ReverbEffect::changeParameter(index, value);
    fromHost = false;
}
