// The row painter of the dab's mode family: the layer-style mix modes
// 34..48, the bank and level modes 249..262, posterize (295) and the grey
// alpha mode (340). These compute a mode colour per pixel before laying it
// over the target, which makes them the slowest dabs; their painter works a
// row at a time, first gathering coverage and colour of every pixel, then
// running the mode and the compositing over the row on as many vector lanes
// as the processor offers. Every vector copy gives the bytes of the plain
// per-pixel loop, which stays the reference and the fallback.
#pragma once

#include "brush/dab_job.h"

namespace mrv::dabs {

// The painter for a mode-family dab with the given sampling options. The mix
// mode itself, the vector level and whether the row may be batched are
// decided by the painter once per dab.
RowPainter modeRowPainter(bool rotate, bool grit, bool pickup);

// True when the mode has a vector copy at the active level; the others
// (random modes 253 and 254 among them) always run the plain loop.
bool modeHasWideRows(int32_t mode);

// For tests of the "Soft Light" memos that dabs of one brush colour fill:
// release them all (the next such dab starts from empty memos), or bring
// every memo to its last stamp (keeping its entries, as after a long
// painting session) so that the next colour to take one over starts the
// stamps afresh.
void clearSoftLightMemos();
void ageSoftLightMemos();

}  // namespace mrv::dabs
