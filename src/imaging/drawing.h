// Drawing onto the current layer: filled rectangles and antialiased ellipses
// and gradients (drawn into the destination working buffer, then blended
// onto the layer), text (drawn into the source working buffer and loaded),
// and the font record text is drawn with.
#pragma once

#include <cstdint>

namespace mrv {

// The shapes' corner rule: the end column x2 is left out (left = x1, right =
// x2 - 1 when x1 < x2, else left = x2 + 1, right = x1); rows run from the
// smaller y to the larger, both included.
struct ShapeRect {
    int32_t left, top, right, bottom;
};
ShapeRect shapeRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// trunc(percent * 2.559): 100 gives 255, 50 gives 127.
int32_t shapeOpacity(int32_t percent);

void drawRectangle(int32_t red, int32_t green, int32_t blue, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   int32_t percent);
void drawEllipse(int32_t red, int32_t green, int32_t blue, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                 int32_t percent);

// Gradient stops as the library reads them, built from the call's count n
// (0: colour 1 fading in, 1: fading out, 2..4: n opaque colours evenly
// spaced; below 0 counts as 0, above 4 as 4).
struct GradientStops {
    uint32_t words[4];
    double positions[4];
    int32_t count;
};
GradientStops gradientStops(const int32_t colours[12], int32_t n);
void drawGradient(const int32_t colours[12], int32_t n, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  const char* kind);

void drawText(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, const char* text, int32_t alphaMode);

// The font chooser: 0 unless a host registered one; the chosen record replaces
// the text font only when the chooser returns non-zero.
int32_t chooseFont();
void setFontChooser(int32_t (*chooser)(void* hostWindow, uint8_t* fontRecord));
// Sets the text font from a face name (at most 31 bytes kept; null or empty:
// the default sans face), a pixel height (negative: character height,
// positive: cell height, 0: default), a weight (400 normal, 700 bold) and an
// italic flag.
void setTextFont(const char* face, int32_t height, int32_t weight, int32_t italic);

}  // namespace mrv
