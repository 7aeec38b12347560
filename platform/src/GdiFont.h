// A font request as the caller made it; faces are matched when text is drawn.
#pragma once

#include "GdiObject.h"
#include "platform/Gdi.h"

class GdiFont : public GdiObject {
public:
    explicit GdiFont(const LOGFONTA& l) : GdiObject(GdiKind::font), log(l) {}
    LOGFONTA log;
};
