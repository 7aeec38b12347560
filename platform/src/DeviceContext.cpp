/*
 * Works out afresh on each call which surface a context draws on, where its origin lies and how
 * far drawing may reach.
 */
#include "DeviceContext.h"

#include "WindowTarget.h"

PixelTarget DeviceContext::target() const {
    PixelTarget t;
    switch (type) {
    case Type::memory:
        if (bitmap) {
            t.surface = &bitmap->surface;
            t.clip = bitmap->surface.bounds();
            t.mono = bitmap->mono;
        }
        break;
    case Type::window: {
        Surface* s = nullptr;
        POINT origin{0, 0};
        RECT visible{0, 0, 0, 0};
        if (!window || !platformWindowTarget(window, &s, &origin, &visible) || !s) break;
        t.surface = s;
        t.origin = origin;
        t.clip = s->clipped(visible);
        // The paint rectangle is in client coordinates, so it moves by the origin before the clips
        // are intersected: left 10 with origin.x 5 becomes 15.
        if (hasPaintClip) {
            const RECT paint{paintClip.left + origin.x, paintClip.top + origin.y,
                             paintClip.right + origin.x, paintClip.bottom + origin.y};
            t.clip = intersectRect(t.clip, paint);
        }
        break;
    }
    case Type::screen:
        // The screen is a reference for compatible contexts and bitmaps; it has no pixels here.
        break;
    }
    return t;
}
