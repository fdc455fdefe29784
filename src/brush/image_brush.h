// Image brushes: a picture the brush paints instead of a flat colour, kept
// at 16 bits a channel, sized to the brush, optionally turned, and mixed into
// the BlendBuffer from which the dab renderer paints.
#pragma once

#include <cstdint>

namespace mrv {

// Loads the picture in the file when both sides fit brushMaxSize; anything
// else (unreadable, too large) leaves the brush as it was.
void loadImageBrush(const char* path);
void loadImageBrushFromRGBA32(const uint8_t* pixels, int32_t width, int32_t height);
// Loads a strip of square cells (height at most brushMaxSize, at least one
// cell wide); the brush becomes an empty (transparent) cell-sized square.
void loadImageBrushArray(const char* path);
// Copies cell trunc(cells * position) of the strip into the brush; positions
// outside 0 <= p < 1 pick the nearest cell.
void copyFromImageBrushArray(float position);
// Writes the brush as RGBA PNG at 2834 pixels per metre; false when there is
// no brush or the write fails.
bool saveImageBrush(const char* path);
void fillImageBrush(int32_t r, int32_t g, int32_t b);
void colorImageBrush(int32_t r, int32_t g, int32_t b);
void copyToImageBrush();
void sizeImageBrush();
void copyFromImageBrush(int32_t percent);
void rotateImageBrush(int32_t angle);
void copyFromImageBrushRotate(int32_t percent);

// Frees every image-brush buffer (for tests and shutdown).
void releaseImageBrush();

}  // namespace mrv
