// The generators of the effect catalogue ("Lines", "Points", ..., "Pattern"):
// the style map that turns the host's style 2 into the effect-script
// library's drawing kind, and the density units that scale shape counts to
// the canvas.
#pragma once

#include <cstdint>

namespace mrv {

// Style 2 to drawing kind: 0 gives 12 (plain drawing in the colour), 1..12
// give style 2 - 1, every other value passes through unchanged.
int32_t GeneratorStyleMap(int32_t style2);

// Shapes per thousand and per ten thousand pixels of the canvas: W x H / 1000
// and W x H / 10000 in integer division, at least 1 (a tiny canvas still gets
// shapes). Computed in 64 bits, so the largest canvases cannot overflow.
int64_t densityA1000(int32_t width, int32_t height);
int64_t densityA10000(int32_t width, int32_t height);

}  // namespace mrv
