// A device bitmap: colour, or monochrome (pixels then hold only 0x000000 for a 0 bit and
// 0xFFFFFF for a 1 bit). A bitmap sits in at most one memory device context at a time.
#pragma once

#include "GdiObject.h"
#include "Surface.h"

class GdiBitmap : public GdiObject {
public:
    GdiBitmap(int w, int h, bool isMono)
        : GdiObject(GdiKind::bitmap),
          surface(w, h, 0),
          mono(isMono) {}
    Surface surface;
    const bool mono;
};
