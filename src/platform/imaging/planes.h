// Shapes and a Gaussian blur on one-byte planes (masks, vignette shapes).
// Planes are width * height bytes, rows packed. Coordinates outside the plane
// are clipped; nothing here reads or writes outside it.
#pragma once

#include <cstdint>

namespace mrv::platform {

// Fills the rectangle with edges left, top, right, bottom (all included).
// False on a null plane or an empty size.
bool fillPlaneRect(uint8_t* plane, int32_t width, int32_t height, int32_t left, int32_t top, int32_t right,
                   int32_t bottom, uint8_t value);

// Fills the ellipse centred at (cx, cy) with radii rx, ry (both at least 1):
// the pixels whose centre offset satisfies (dx / rx)^2 + (dy / ry)^2 <= 1.
bool fillPlaneEllipse(uint8_t* plane, int32_t width, int32_t height, int32_t cx, int32_t cy, int32_t rx,
                      int32_t ry, uint8_t value);

// Blurs src into dst (both width * height; they must not overlap) with a
// Gaussian of deviation sigma, built from three box blurs whose widths give
// that deviation; edges repeat the border pixel. Integer sums, rounded, so a
// flat plane stays flat. A sigma below 0.5 copies. False on null planes, an
// empty size or no memory.
bool gaussianBlurPlane(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, double sigma);

}  // namespace mrv::platform
