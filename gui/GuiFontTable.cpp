#include "gui/GuiFontTable.h"

// Constant-initialised: in place as soon as the library is loaded. "Small Fonts" is -10 on
// purpose: its request asks for a cell height of 10 rather than a character height.
const GuiFontEntry fontTable[guiFontCount] = {
    {"Arial", 12}, {"Arial", 18}, {"Arial", 14},        {"Arial", 12},
    {"Arial", 11}, {"Arial", 10}, {"Small Fonts", -10}, {"Symbol", 13},
};
