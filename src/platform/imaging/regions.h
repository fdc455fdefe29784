// Region operations of the imaging platform: colour replacement, the
// connected flood (painting the region, or marking it in a byte map) and
// plain filled shapes. The flood is a scanline fill with an explicit stack on
// the heap, so a region of any size (a whole 10000 x 10000 picture included)
// costs memory in proportion to its outline, never call depth.
//
// Colours are packed red in bits 0..7, green 8..15, blue 16..23 and, where a
// call says so, alpha in 24..31. A tolerance is compared with the squared
// distance of red, green and blue, dr^2 + dg^2 + db^2 (0 = exact; 195075 =
// 3 * 255^2 takes every colour). Pictures are RGBA32 (4 bytes a pixel) or, for
// the map flood, 1, 3 or 4 bytes a pixel compared on their first three bytes
// (one for grey); strides are in bytes. Every call returns false and writes
// nothing on null buffers, empty sizes, strides below a row or unknown modes.
#pragma once

#include <cstdint>

namespace mrv::platform {

constexpr uint32_t packColour(uint32_t r, uint32_t g, uint32_t b) { return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16; }

// Every pixel of an RGBA32 picture whose colour lies within tolerance of
// oldColour takes newColour: mode kReplaceColour writes red, green and blue
// and leaves alpha; kReplaceColourAndAlpha writes alpha from bits 24..31 too.
constexpr int32_t kReplaceColour = 0;
constexpr int32_t kReplaceColourAndAlpha = 2;
bool replaceColour(uint8_t* rgba, int32_t width, int32_t height, int32_t stride, uint32_t oldColour,
                   uint32_t newColour, int32_t tolerance, int32_t mode);

// Neighbourhoods of the flood: kConnect4 joins pixels sharing an edge,
// kConnect8 also those sharing a corner.
constexpr int32_t kConnect4 = 0;
constexpr int32_t kConnect8 = 1;

// Paints red, green and blue of colour (alpha untouched) into the connected
// region of pixels within tolerance of the seed pixel's colour. False for a
// seed outside the picture or a negative tolerance.
bool floodFillColour(uint8_t* rgba, int32_t width, int32_t height, int32_t stride, int32_t seedX, int32_t seedY,
                     uint32_t colour, int32_t tolerance, int32_t connectivity);

// Writes 1 into map (mapStride bytes a row) for each pixel of the connected
// region around the seed and 0 for every other pixel of the picture.
bool floodRegionMap(const uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                    int32_t seedX, int32_t seedY, int32_t tolerance, int32_t connectivity, uint8_t* map,
                    int32_t mapStride);

// Filled shapes of one solid colour (no smoothing: every pixel is inside or
// out), clipped to the picture; bytesPerPixel 1, 3 or 4 takes that many bytes
// of colour. The rectangle includes its right and bottom edges. The ellipse
// holds the pixels with ((x - cx) / rx)^2 + ((y - cy) / ry)^2 <= 1; radii
// below 1 are refused.
bool fillRectangle(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride, int32_t left,
                   int32_t top, int32_t right, int32_t bottom, uint32_t colour);
bool fillEllipse(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride, int32_t cx,
                 int32_t cy, int32_t rx, int32_t ry, uint32_t colour);

}  // namespace mrv::platform
