// Whole-picture transforms: mirror, quarter turn and crop of every layer at
// once (slots 1..63 that hold pixels; the tracing layer 0 and the PaintLayer
// are never touched). Each layer comes out as though it had passed through an
// 8-bit RGBA32 copy and the ordinary load path: every channel keeps only its
// high byte, and a pixel whose 8-bit alpha is 0 becomes all zero. Alpha moves
// with the colours on every layer, alphaLocked or not, and the flag itself is
// kept. None of them changes the canvas size, the mask or the working
// buffers: after a turn or a crop the host calls MRV_NewSize.
#pragma once

#include <cstdint>

namespace mrv {

void flipLayersHorizontal();
void flipLayersVertical();
void rotateLayers(bool left);
// Cuts every layer to x0 <= x < x1, y0 <= y < y1. A rectangle that is empty or
// not wholly inside the canvas changes nothing; a layer that does not hold the
// rectangle (smaller than the canvas) is left as it was.
void cropLayers(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// One row of RGBA64 pixels as the 8-bit round trip leaves it (exposed for
// the tests and benchmarks).
void roundTripRow8(uint16_t* row, int32_t count);

}  // namespace mrv
