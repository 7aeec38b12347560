#include "gui/GuiColor.h"

// Constant-initialised: in place as soon as the library is loaded, before any code runs.
const GuiColor colorTransparentKey = {255, 255, 255, 0};
const GuiColor colorBlack = {0, 0, 0, 0};
const GuiColor colorWhite = {255, 255, 255, 0};
const GuiColor colorGrey = {127, 127, 127, 0};
const GuiColor colorRed = {255, 0, 0, 0};
const GuiColor colorGreen = {0, 255, 0, 0};
const GuiColor colorBlue = {0, 0, 255, 0};
const GuiColor colorYellow = {255, 255, 0, 0};
const GuiColor colorCyan = {0, 255, 255, 0};
const GuiColor colorMagenta = {255, 0, 255, 0};
