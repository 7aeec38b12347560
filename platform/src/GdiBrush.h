// A brush: solid or null.
#pragma once

#include "GdiObject.h"
#include "platform/Gdi.h"

// Stores its LOGBRUSH by value, so the caller's record may go once constructed.
class GdiBrush : public GdiObject {
public:
    explicit GdiBrush(const LOGBRUSH& l) : GdiObject(GdiKind::brush), log(l) {}
    bool isNull() const { return log.lbStyle == BS_NULL; }
    LOGBRUSH log;
};
