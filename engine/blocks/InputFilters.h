// The input filters of one channel: the high-pass, then the low-pass.
#pragma once

#include "engine/blocks/BiquadFilter.h"

struct InputFilters {
    BiquadFilter highPass{FilterKind::HighPass};
    BiquadFilter lowPass{FilterKind::LowPass};
};
