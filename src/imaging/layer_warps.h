// Geometric operations on the current layer through the 32-bit working
// buffers: panning with an edge mode, pushing pixels from one point to
// another, and displacing the layer by a bump picture rendered from an effect
// script. Each reads the source buffer as it stands (the host refreshes it)
// and does nothing while either working buffer or the layer's pixels are
// missing.
#pragma once

#include <cstdint>

namespace mrv {

// Offset edge modes of the pan, as the transform chain defines them: 0 leaves
// the uncovered area transparent (so the layer shows through it), 1 wraps,
// 2 repeats the edge pixels, any other value fills with the four bytes b0..b3
// (red, green, blue, alpha).
constexpr int32_t kPanTransparent = 0;

// Shifts the source by (dx, dy) into the destination and blends it onto the
// current layer ("Normal", full opacity, the layer's alpha lock kept); with
// adjust (low byte) non-zero the selection and paper texture shape it first.
// An offset beyond ten times the canvas in a non-zero edge mode does nothing.
void panLayer(int32_t dx, int32_t dy, int32_t edgeMode, int32_t b0, int32_t b1, int32_t b2, int32_t b3,
              int32_t adjust);

// Premultiplies the source in place (it stays so), pushes it from (x1, y1)
// to (x2, y2) into the destination, unpremultiplies that and loads it onto
// the layer through the selection and texture.
void warpPointToPoint(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Expects a premultiplied source. Renders the effect script at path, tiles
// it over a canvas-sized bump picture, makes a grey plane of it and displaces
// the source by its slopes (strength in single precision; the transform
// chain's bump-map displacement) into the destination with `fill` (red in the
// low byte) where the displacement reaches outside; unpremultiplies and loads
// it. When the script cannot be rendered (missing, not a script, an empty
// tile) there is no bump picture to displace by and the layer stays as it
// was.
void displacementBump(const char* path, double strength, uint32_t fill);

}  // namespace mrv
