// A pen: style, width and colour as created.
#pragma once

#include "GdiObject.h"
#include "platform/Gdi.h"

class GdiPen : public GdiObject {
public:
    explicit GdiPen(const LOGPEN& l) : GdiObject(GdiKind::pen), log(l) {}
    LOGPEN log;
};
