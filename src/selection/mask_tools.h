// The interactive selection and fill tools: shape stamps into the mask, the
// magic wand, the flood fill and their shared helpers (the tolerance forms and
// the marker colour). The tools keep no state; the wand and the fill open the
// RGBA32 source working buffer for themselves and always leave it released.
#pragma once

#include <cstdint>

namespace mrv {

// ---- Tolerances and levels ---------------------------------------------------
// Wand and fill tolerances arrive on a 0..50000 scale and shape and wand levels
// as percentages 0..100; values outside are taken as the nearest end.
constexpr int32_t kToolToleranceMax = 50000;
constexpr int32_t kToolLevelMax = 100;
constexpr int32_t kFullLibraryTolerance = 195075;  // 3 * 255^2: every colour

int32_t clampToolTolerance(int32_t tolerance);
// trunc(tolerance * 0.00002 * 195075), for the region and replacement operations.
int32_t libraryTolerance(int32_t tolerance);
// tolerance / 500 (0..100), for the range masks.
int32_t percentTolerance(int32_t tolerance);
// tolerance * 0.00002 (0..1), for the HSL range mask.
double fractionTolerance(int32_t tolerance);
// trunc(level * 2.559): 100 gives 255.
int32_t toolLevel8(int32_t level);

// The smallest packed colour r | g << 8 | b << 16 that no pixel of the RGBA32
// picture has (alpha ignored); 256 when the picture holds all 2^24 colours.
// Searching in that order is searching blue, then green, then red upward.
uint32_t findAbsentColour(const uint8_t* rgba, int32_t width, int32_t height);

// ---- Shape tools: the shape's pixels get protection level8 in the mask -------
void maskEllipse(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t level);
void maskRectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t level);

// ---- Wand and fill (mode names matched byte for byte; others do nothing) -----
void maskWand(int32_t x, int32_t y, int32_t tolerance, int32_t level, const char* mode);
void floodFill(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, int32_t tolerance, const char* mode);

// In a canvas-sized RGBA32 picture, every pixel whose region-map byte is 1
// becomes (red, green, blue, alpha) (low bytes).
void colorRGBA32FromFloodMask(uint8_t* image, const uint8_t* regionMap, int32_t red, int32_t green, int32_t blue,
                              int32_t alpha);

}  // namespace mrv
