// The panel's fixed layout: bitmap numbers, the fader row and the rectangles that follow from
// the track's and the handle's sizes.
#pragma once

#include <cstdint>

#include "engine/ParameterTable.h"
#include "gui/GuiRect.h"

namespace reverbLayout {

// Bitmap resources, in the order open loads them.
constexpr int32_t diagramResource = 112;
constexpr int32_t valueBoxResource = 107;
constexpr int32_t panelResource = 102;
constexpr int32_t trackResource = 105;
constexpr int32_t greenHandleResource = 109;
constexpr int32_t redHandleResource = 111;
constexpr int32_t yellowHandleResource = 110;
constexpr int32_t gateResource = 108;

constexpr int32_t panelWidth = 479;
constexpr int32_t panelHeight = 292;

// The fader row: the first fader's left edge, the gap between neighbours, the faders' top.
constexpr int32_t firstFaderX = 20;
constexpr int32_t faderGap = 4;
constexpr int32_t faderTop = 20;
// The handle stands this far into the fader; the travel keeps this margin at both ends.
constexpr int32_t handleInsetX = 8;
constexpr int32_t travelMargin = 4;
// The value box's top is the track's height plus this; it overlaps the fader's last row.
constexpr int32_t valueBoxTopBelowTrack = 19;
constexpr int32_t valueBoxWidth = 36;
constexpr int32_t valueBoxHeight = 14;

enum class HandleColour { yellow, red, green };

// One fader of the row, left to right.
struct FaderPosition {
    int32_t parameter;
    HandleColour handle;
};

constexpr int32_t faderCount = 11;
constexpr FaderPosition faderPositions[faderCount] = {
    {paramPreDelay, HandleColour::yellow},   {paramHighPass, HandleColour::yellow},
    {paramLowPass, HandleColour::yellow},    {paramRoomSize, HandleColour::yellow},
    {paramDecay, HandleColour::yellow},      {paramDamping, HandleColour::yellow},
    {paramStereoMix, HandleColour::red},     {paramWetDry, HandleColour::red},
    {paramSensitivity, HandleColour::green}, {paramThreshold, HandleColour::green},
    {paramFadeOut, HandleColour::green},
};

// Every parameter but the toggle has a fader.
static_assert(faderCount == parameterCountTotal - 1);
constexpr GuiRect gateRect{377, 249, 409, 267};
constexpr GuiRect diagramArea{0, 230, 337, 280};

// Tags of controls that edit no parameter.
constexpr int32_t noParameterTag = -1;

}  // namespace reverbLayout
