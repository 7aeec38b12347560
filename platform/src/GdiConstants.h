// Numbers the drawing layer's behaviour depends on, in one place.
#pragma once

namespace gdiconst {

// Largest bitmap accepted, per side and in total, so that a hostile size cannot exhaust
// memory or overflow a size computation.
inline constexpr int maxBitmapSide = 16384;
inline constexpr long long maxBitmapPixels = 1LL << 24;  // 64 MB of pixels

// Dash patterns of cosmetic pens, in pixels: drawn, then skipped, repeating along the path.
inline constexpr int dotOn = 3;
inline constexpr int dotOff = 3;
inline constexpr int dashOn = 18;
inline constexpr int dashOff = 6;

// Widest pen drawn; wider pens draw at this width, so that a hostile width cannot make a
// line cost more than a bounded amount per pixel.
inline constexpr int maxPenWidth = 256;

// Character height used for a font request of height 0.
inline constexpr int defaultCharHeight = 12;

}  // namespace gdiconst
